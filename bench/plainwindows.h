#pragma once

// Windows the benchmarks measure beside Form1.

#include "application.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

namespace velmora::bench {

// Shows the window and runs the event loop until its first frame is painted.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    bool painted = false;
};

// The same kinds and number of stock Qt controls as Form1 has, in the fonts
// that the layout gives them, and no code of ours: what any window with these
// controls costs. Form1's own cost is what it takes beyond this.
class PlainControls : public QMainWindow {
public:
    PlainControls()
    {
        menuBar()->addMenu(QStringLiteral("Файл"))->addAction(QStringLiteral("x"));
        menuBar()->addMenu(QStringLiteral("?"))->addAction(QStringLiteral("x"));
        auto *client = new QWidget(this);
        setCentralWidget(client);
        auto *banner = new QLabel(client);
        banner->setPixmap(QPixmap(QStringLiteral(":/velmora/banner.png")));
        banner->setScaledContents(true);
        banner->setGeometry(15, 20, 473, 153);
        auto *path = new QLineEdit(
            QStringLiteral("C:\\Program Files\\GTA - Vice City\\data\\default.ide"), client);
        path->setFont(arial(11.25, false));
        auto *browse = new QPushButton(QStringLiteral("Обзор"), client);
        browse->setFont(arial(12, true));
        for (int i = 0; i < 8; ++i) {
            auto *box = new QCheckBox(QStringLiteral("Фургон мороженого (Mr Whoope)"), client);
            box->setFont(arial(9.75, true));
            box->move(24, 256 + 24 * i);
        }
        auto *add = new QPushButton(QStringLiteral("Добавить"), client);
        add->setFont(arial(9.75, true));
    }
};

} // namespace velmora::bench
