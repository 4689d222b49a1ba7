// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the print module (velkprint, loaded at the first print) offers the
// game: one C entry point that asks for a printer in the platform's print
// dialog and prints one page there. Everything of the game that needs Qt
// Print Support lives behind it, so that the game starts without that
// library and its printer plugins. The module says how printing ended; the
// texts the player reads are the game's own (toolkit/qt_paper.cpp).
//
// Threads: the module is loaded, and its entry point resolved and called, on
// the GUI thread.

#include <QString>

#include <functional>

class QPainter;
class QRectF;
class QWidget;

namespace tk::print {

// The page to print and the dialog to ask in.
struct Job {
    QString title;   // the document's name, as the printer's queue shows it
    QString caption; // the print dialog's title
    QString creator; // the program named as the document's maker
    // Draws the page into the rectangle given, in the painter's units.
    std::function<void(QPainter &painter, const QRectF &page)> draw;
    QWidget *over = nullptr; // the window the dialog is modal over
};

enum class Outcome {
    Printed,    // sent to the printer, or written into the file
    Cancelled,  // given up in the dialog
    NoPrinter,  // the dialog was accepted with no printer and no file
    NotStarted, // the printer or the file would not take the page
    NotEnded,   // the page was drawn, but the printer or the file failed
};

struct Result {
    Outcome outcome = Outcome::NotStarted;
    QString place;     // the printer's name, or the file's path
    bool file = false; // printed into a file
};

// extern "C" void velkPrintPage(const Job &job, Result &result);
// Runs the dialog (modal over job.over) and, once a printer is chosen, draws
// the page there in landscape; returns when it is printed, given up or
// failed.
using PrintFunction = void (*)(const Job &job, Result &result);
inline constexpr char printSymbol[] = "velkPrintPage";

} // namespace tk::print
