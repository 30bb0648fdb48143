#include "boxrule.h"

#include <QTest>

using namespace velmora;

Q_DECLARE_METATYPE(Boxes)

namespace {

using States = std::array<LineState, VehicleCount>;

States allStock()
{
    States states;
    states.fill(LineState::Stock);
    return states;
}

BoxState ticked()
{
    return {true, true, BoxHint::None};
}

BoxState inTraffic()
{
    return {true, false, BoxHint::InTraffic};
}

} // namespace

class TestBoxRule : public QObject {
    Q_OBJECT

private slots:
    void boxesFollowTheFile_data();
    void boxesFollowTheFile();
    void anAddGreysWhatWasTicked();
};

void TestBoxRule::boxesFollowTheFile_data()
{
    QTest::addColumn<Boxes>("now");
    QTest::addColumn<std::optional<States>>("states");
    QTest::addColumn<bool>("sameFile");
    QTest::addColumn<Boxes>("expected");

    Boxes fresh{};
    States busInTraffic = allStock();
    busInTraffic[2] = LineState::InTraffic;
    Boxes busGreyed = fresh;
    busGreyed[2] = inTraffic();
    QTest::newRow("a vehicle in traffic is ticked and greyed")
        << fresh << std::optional(busInTraffic) << false << busGreyed;

    Boxes playersTick = fresh;
    playersTick[0] = ticked();
    Boxes playersTickAndBus = busGreyed;
    playersTickAndBus[0] = ticked();
    QTest::newRow("the player's tick stays")
        << playersTick << std::optional(busInTraffic) << true << playersTickAndBus;

    QTest::newRow("a greyed tick goes with its vehicle (after a restore)")
        << busGreyed << std::optional(allStock()) << true << fresh;

    Boxes afterOtherFile = fresh;
    afterOtherFile[0] = ticked();
    Boxes greyedAndTicked = busGreyed;
    greyedAndTicked[0] = ticked();
    QTest::newRow("another file frees the greyed boxes, keeps the player's ticks")
        << greyedAndTicked << std::optional<States>() << false << afterOtherFile;

    States odd = allStock();
    odd[5] = LineState::Missing;
    odd[7] = LineState::Unusable;
    odd[3] = LineState::Modded;
    Boxes hinted = fresh;
    hinted[5].hint = BoxHint::NoLine;
    hinted[7].hint = BoxHint::CannotPatch;
    QTest::newRow("lines that cannot be changed say why, box still free")
        << fresh << std::optional(odd) << false << hinted;

    QTest::newRow("no file: no hints") << hinted << std::optional<States>() << true << fresh;

    // Another game's file: every box says so, the greyed ones freed, the
    // player's ticks kept.
    States otherGame;
    otherGame.fill(LineState::OtherGame);
    Boxes otherGameBoxes = afterOtherFile;
    for (BoxState &box : otherGameBoxes)
        box.hint = BoxHint::OtherGame;
    QTest::newRow("another game's file")
        << greyedAndTicked << std::optional(otherGame) << false << otherGameBoxes;
}

void TestBoxRule::boxesFollowTheFile()
{
    QFETCH(Boxes, now);
    QFETCH(std::optional<States>, states);
    QFETCH(bool, sameFile);
    QFETCH(Boxes, expected);
    const Boxes boxes = boxesForFile(now, states, sameFile);
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        QVERIFY2(boxes[i] == expected[i], qPrintable(QStringLiteral("box %1").arg(i)));
    }
}

void TestBoxRule::anAddGreysWhatWasTicked()
{
    Boxes now{};
    now[0] = ticked();
    now[6] = {false, true, BoxHint::NoLine};
    const Boxes after = boxesAfterAdd(now);
    QVERIFY(after[0] == inTraffic());
    QVERIFY(after[6] == now[6]);
    QVERIFY(after[1] == BoxState{});
}

QTEST_APPLESS_MAIN(TestBoxRule)
#include "tst_boxrule.moc"
