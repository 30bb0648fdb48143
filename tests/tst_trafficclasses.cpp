/*
 * Checks how a definitions text is tallied into models for each traffic class, and how two such
 * tallies decide whether an Add drives a class past its limit. The first tests go the whole way
 * from text through scanDefinitions and countsOf or classLimitOf. The last one leaves the text out
 * and hands ready-made tallies straight to classLimitOf. The helpers build their texts from one
 * well-formed line or from numbered copies of a model line, so that a row can change a single
 * detail and show what it does to the count.
 */
#include "fixture.h"
#include "gamedata/trafficclasses.h"

#include <QTest>

using namespace velmora;
using namespace velmora::testing;

using Counts = QMap<QByteArray, int>; // the classes that have models
// Test data columns are looked up by metatype. The alias keeps the comma between QMap's template
// arguments out of the macro, which would otherwise take it as the start of a second argument.
Q_DECLARE_METATYPE(Counts)

class TestTrafficClasses : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first, to gather rows, and then the slot without the
    // suffix once for each row. The two names must stay in step.
    void countsAsTheGameLoads_data();
    void countsAsTheGameLoads();
    void namesTheClassesOverTheLimit();
    void refusesOnlyWhatTheAddGrows_data();
    void refusesOnlyWhatTheAddGrows();
};

namespace {

// A definitions text of one cars section holding lines.
QByteArray carsSection(const QByteArray &lines)
{
    // The empty objs section in front means that cars has to be found after another section. lines
    // must bring its own last line end, or "end" would run on from the last model and close
    // nothing.
    return "objs\r\nend\r\ncars\r\n" + lines + "end\r\n";
}

// Commas with one or two tabs part the fields, and the class, normal, is the eighth. There is no
// line end, so the rows add the kind they need.
const QByteArray landstal = "130,\tlandstal,\tlandstal,\tcar,\t\tLANDSTAL,\tLANDSTA,\tnull,"
                            "\tnormal,\t10,\t7,\t0,\t\t40,\t0.8";

// landstal's line with another class.
QByteArray landstalAs(const QByteArray &trafficClass)
{
    // The tab before and the comma after tie the match to the class field. replace changes its
    // object in place, so it works on a copy of the constant.
    return QByteArray(landstal).replace("\tnormal,", "\t" + trafficClass + ",");
}

// n lines of models of a class, each of its own id.
QByteArray models(const QByteArray &trafficClass, int n)
{
    // Numbering starts anew with each call: models("normal", 2) gives 300, car0 and 301, car1, and
    // a second call repeats those ids. That does not disturb the totals, since lines are counted
    // and not ids.
    QByteArray lines;
    for (int i = 0; i < n; ++i)
        lines += QByteArray::number(300 + i) + ", car" + QByteArray::number(i) +
                 ", car, car, CAR, " + "CAR, null, " + trafficClass + ", 10, 7, 0, 40, 0.8\r\n";
    return lines;
}

} // namespace

void TestTrafficClasses::countsAsTheGameLoads_data()
{
    QTest::addColumn<QByteArray>("text");
    // A row lists just the classes that have models. A class with none is left out, because the
    // test drops zeros before it compares.
    QTest::addColumn<Counts>("counts");

    const QByteArray stock = stockFixture();
    QTest::newRow("the stock-shaped file") << stock << Counts{{"normal", 11}, {"big", 1}};
    // Six of the eight replacement lines are normal, one is richfamily and one moped, so normal
    // goes from 11 to 17. big is gone from the result because its one model was among the lines
    // replaced.
    QTest::newRow("the stock-shaped file after all eight")
        << expectedAfterAdd(stock, allEntries())
        << Counts{{"normal", 17}, {"richfamily", 1}, {"moped", 1}};
    // The four ignore models must leave no trace in the counts, so the expected map has eleven
    // classes for twelve calls of models.
    QTest::newRow("every class the game drives")
        << carsSection(models("normal", 1) + models("poorfamily", 2) + models("richfamily", 1) +
                       models("executive", 1) + models("worker", 1) + models("big", 1) +
                       models("taxi", 1) + models("moped", 1) + models("motorbike", 1) +
                       models("leisureboat", 1) + models("workerboat", 3) + models("ignore", 4))
        << Counts{{"normal", 1},    {"poorfamily", 2},  {"richfamily", 1}, {"executive", 1},
                  {"worker", 1},    {"big", 1},         {"taxi", 1},       {"moped", 1},
                  {"motorbike", 1}, {"leisureboat", 1}, {"workerboat", 3}};
    // The game adds a model for every line, whatever its id.
    QTest::newRow("the same id twice")
        << carsSection(landstal + "\r\n" + landstal + "\r\n") << Counts{{"normal", 2}};
    // Class names match exactly, letter case included, so Normal does not count as normal.
    QTest::newRow("names the game does not know")
        << carsSection(landstalAs("Normal") + "\r\n" + landstalAs("police") + "\r\n" +
                       landstalAs("bicycle") + "\r\n")
        << Counts{};

    // Where a line stands.
    QTest::newRow("before any section")
        << landstal + "\r\n" + carsSection(landstal + "\r\n") << Counts{{"normal", 1}};
    // The peds section is still open when the line "cars" comes, so that line is just one more of
    // its entries. A section lasts until its "end".
    QTest::newRow("in another section, which \"cars\" does not end")
        << "peds\r\ncars\r\n" + landstal + "\r\nend\r\n"
        << Counts{};
    QTest::newRow("after the section's end") << carsSection(landstal + "\r\n") + landstal + "\r\n"
                                             << Counts{{"normal", 1}};
    // 1 + 1 = 2: the tally goes on past the first cars section to the end of the text.
    QTest::newRow("a section after another")
        << "objs\nend\ncars\n" + landstal + "\nend\ncars\n" + landstal + "\nend\n"
        << Counts{{"normal", 2}};
    // Three landstal lines, of which two are comments, one of them with blanks before its #. One
    // is left to count.
    QTest::newRow("comments and blank lines")
        << carsSection("# " + landstal + "\r\n  \t# " + landstal + "\r\n\r\n \t \r\n" + landstal +
                       "\r\n")
        << Counts{{"normal", 1}};
    QTest::newRow("sections named in capitals are none") << "CARS\r\n" + landstal + "\r\nend\r\n"
                                                         << Counts{};

    // How a line is read: words between blanks and commas.
    QByteArray spaces = landstal;
    // The doubled tabs turn into double spaces here. They must part two words just once, or the
    // class would no longer be the eighth word.
    spaces.replace(",", "").replace("\t", " ");
    QTest::newRow("words between spaces, no commas")
        << carsSection(spaces + "\n") << Counts{{"normal", 1}};
    // A split at every comma would make normal the ninth field. Read as words, the two commas
    // after 130 count as one gap and it stays the eighth.
    QTest::newRow("an empty field is no word")
        << carsSection("130,,landstal,landstal,car,LANDSTAL,LANDSTA,null,normal,10,7,0,40,0.8\n")
        << Counts{{"normal", 1}};
    // The last line counts although neither a line end nor an "end" follows it.
    QTest::newRow("LF and no final line end")
        << QByteArray("cars\n" + landstal + "\n" + landstal) << Counts{{"normal", 2}};
    // The line stops at null, one word short of the class.
    QTest::newRow("a line of seven words")
        << carsSection("130, landstal, landstal, car, LANDSTAL, LANDSTA, null\r\n") << Counts{};
    QTest::newRow("an id that is no number") << carsSection("x" + landstal + "\r\n") << Counts{};
    QByteArray cut = landstal;
    // The zero byte lands just before the seventh word, and the row expects the line to be read as
    // if it ended there. It is passed as a char because an empty C string would insert nothing.
    cut.insert(cut.indexOf("null"), '\0');
    QTest::newRow("a NUL before the class") << carsSection(cut + "\r\n") << Counts{};
    QTest::newRow("nothing") << QByteArray() << Counts{};
}

void TestTrafficClasses::countsAsTheGameLoads()
{
    QFETCH(QByteArray, text);
    QFETCH(Counts, counts);

    const QList<ClassCount> all = countsOf(scanDefinitions(text).classes);
    Counts found;
    for (const ClassCount &count : all) {
        // Checked before the zeros are dropped, so that an ignore entry without models would be
        // caught as well.
        QVERIFY(count.trafficClass != "ignore");
        if (count.models > 0)
            found.insert(count.trafficClass, count.models);
    }
    QCOMPARE(found, counts);
}

void TestTrafficClasses::namesTheClassesOverTheLimit()
{
    // The limit is 25, so normal stands exactly on it, while taxi has 26 and poorfamily 28. Only
    // the two past it are expected, and poorfamily first although the text has taxi first.
    const QByteArray text =
        carsSection(models("normal", MostModelsOfAClass) + models("taxi", MostModelsOfAClass + 1) +
                    models("poorfamily", MostModelsOfAClass + 3));
    const QList<ClassCount> over{{"poorfamily", 28}, {"taxi", 26}};
    // An Add that changes nothing tells the classes past the limit already.
    const ClassTally tally = scanDefinitions(text).classes;
    const ClassLimit limit = classLimitOf(tally, tally, Selection());
    QCOMPARE(limit.alreadyPast, over);
    QVERIFY(limit.grownPast.isEmpty());
    // A full class by itself, to show that 25 of 25 is not yet past the limit.
    const ClassTally full =
        scanDefinitions(carsSection(models("normal", MostModelsOfAClass))).classes;
    QVERIFY(classLimitOf(full, full, Selection()).alreadyPast.isEmpty());
}

namespace {

// A tally of the given classes, the rest empty.
ClassTally tally(std::initializer_list<std::pair<const char *, int>> counts)
{
    // The empty braces set every class to zero; the loop then fills in the ones given.
    ClassTally all{};
    // Each name must be one that classIndexOf knows, since its result is cast to an unsigned index
    // with no check.
    for (const auto &[name, models] : counts)
        all[std::size_t(classIndexOf(name))] = models;
    return all;
}

} // namespace

Q_DECLARE_METATYPE(ClassTally)
Q_DECLARE_METATYPE(QList<ClassCount>)

// Before and after an Add, over every file the game reads.
void TestTrafficClasses::refusesOnlyWhatTheAddGrows_data()
{
    QTest::addColumn<ClassTally>("before");
    QTest::addColumn<ClassTally>("after");
    QTest::addColumn<Selection>("changed");
    QTest::addColumn<QList<ClassCount>>("grownPast");
    QTest::addColumn<QList<ClassCount>>("alreadyPast");

    const Selection busAndStretch = selectionOf({0, 2});
    QTest::newRow("grown to the limit")
        << tally({{"normal", 24}}) << tally({{"normal", 25}}) << selectionOf({2})
        << QList<ClassCount>() << QList<ClassCount>();
    // Vehicles 1 and 2 go into normal and vehicle 0 into richfamily, so 24 + 2 = 26 is laid to the
    // first two alone.
    QTest::newRow("grown past it: the vehicles going in are named")
        << tally({{"normal", 24}, {"big", 1}}) << tally({{"normal", 26}}) << selectionOf({1, 2, 0})
        << QList<ClassCount>{{"normal", 26, selectionOf({1, 2})}} << QList<ClassCount>();
    // 27 before and 27 after: the Add adds nothing to the class, so it is told as already past,
    // with no vehicles named.
    QTest::newRow("past already, not grown")
        << tally({{"normal", 27}}) << tally({{"normal", 27}, {"richfamily", 1}}) << selectionOf({0})
        << QList<ClassCount>() << QList<ClassCount>{{"normal", 27}};
    // Coming down from 28 to 27 is no growth either, and the count told is the one after the Add.
    QTest::newRow("past already, come down but not to the limit")
        << tally({{"big", 28}}) << tally({{"big", 27}, {"normal", 1}}) << selectionOf({2})
        << QList<ClassCount>() << QList<ClassCount>{{"big", 27}};
    // From 27 to 28 the class grows although it was past the limit before. It then stands in
    // grownPast alone, not in both lists.
    QTest::newRow("past already, grown")
        << tally({{"normal", 27}}) << tally({{"normal", 28}, {"richfamily", 1}}) << busAndStretch
        << QList<ClassCount>{{"normal", 28, selectionOf({2})}} << QList<ClassCount>();
    QTest::newRow("one class grown past, another past already")
        << tally({{"normal", 25}, {"taxi", 30}}) << tally({{"normal", 26}, {"taxi", 30}})
        << selectionOf({2}) << QList<ClassCount>{{"normal", 26, selectionOf({2})}}
        << QList<ClassCount>{{"taxi", 30}};
}

void TestTrafficClasses::refusesOnlyWhatTheAddGrows()
{
    QFETCH(ClassTally, before);
    QFETCH(ClassTally, after);
    QFETCH(Selection, changed);
    QFETCH(QList<ClassCount>, grownPast);
    QFETCH(QList<ClassCount>, alreadyPast);

    const ClassLimit limit = classLimitOf(before, after, changed);
    QCOMPARE(limit.grownPast, grownPast);
    QCOMPARE(limit.alreadyPast, alreadyPast);
}

// No application object is created, as the tests handle just bytes and tallies.
QTEST_APPLESS_MAIN(TestTrafficClasses)
#include "tst_trafficclasses.moc"
