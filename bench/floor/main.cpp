// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the benchmark: the least a Qt Widgets program does to put one
// titled window on the screen. The game's figures are read against this one's.

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Boden"));
    window.resize(352, 217);
    window.show();
    return QApplication::exec();
}
