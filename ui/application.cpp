#include "application.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QTranslator>
#include <algorithm>
#include <map>

namespace velmora {

namespace {

// The icon's pictures, each read only when a size of it is first asked for:
// QIcon::addFile decodes every file at once, 256 pixels included, which
// made the start a few milliseconds slower for sizes Windows never shows.
// It offers the sizes a window shows (title bar, task bar, Alt+Tab) that
// the resources hold. X11 is handed every size offered as the window is
// made, and the 256-pixel picture there was half of the start's work beyond
// plain controls, and 0.6 MiB; it is read only where a size above 64 is
// asked for (on a screen scaled by two or more), so the icon stays sharp.
class SizedPictures : public QIconEngine {
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        if (sizes.isEmpty())
            return {};
        const int side = std::max(size.width(), size.height());
        const auto fits =
            std::find_if(sizes.begin(), sizes.end(), [side](int s) { return s >= side; });
        const int chosen = fits == sizes.end() ? sizes.back() : *fits;
        QPixmap &picture = loaded[chosen];
        if (picture.isNull())
            picture = QPixmap(fileOf(chosen));
        return chosen == side ? picture
                              : picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(
            rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> offered;
        for (int size : sizes) {
            if (size <= LargestOffered)
                offered << QSize(size, size);
        }
        return offered;
    }

    QIconEngine *clone() const override { return new SizedPictures(*this); }

private:
    static constexpr int LargestOffered = 64;

    static QString fileOf(int size)
    {
        return QStringLiteral(":/velmora/icons/velmora-%1.png").arg(size);
    }

    // Looked up, not decoded: a compiled-in resource's name is a table entry.
    static QList<int> heldSizes()
    {
        QList<int> held;
        for (int size : {16, 24, 32, 48, 64, 256}) {
            if (QFile::exists(fileOf(size)))
                held << size;
        }
        return held;
    }

    const QList<int> sizes = heldSizes();
    std::map<int, QPixmap> loaded;
};

} // namespace

QFont arial(qreal pointSize, bool bold)
{
    // Liberation Sans and Arimo share Arial's metrics and carry Cyrillic.
    QFont font;
    font.setFamilies(
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QIcon velmoraIcon()
{
    return QIcon(new SizedPictures);
}

bool setUpApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setWindowIcon(velmoraIcon());

    // The program speaks Russian whatever the system's language, and so must
    // the file dialog and the text box's menu that Qt provides.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/velmora/translations/qtbase_ru.qm"))) {
        delete translator;
        return false;
    }
    return QApplication::installTranslator(translator);
}

} // namespace velmora
