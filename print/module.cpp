// SPDX-License-Identifier: GPL-3.0-or-later
// The print module's entry point: the platform's print dialog and the printer
// it leads to. It is the game's one user of Qt Print Support, which the game
// maps only once this module is loaded, at the first print.

#include "toolkit/print_module.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

extern "C" Q_DECL_EXPORT void velkPrintPage(const tk::print::Job &job, tk::print::Result &result)
{
    using tk::print::Outcome;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(job.title);
    printer.setCreator(job.creator);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setFromTo(1, 1);
    {
        QPrintDialog dialog(&printer, job.over);
        dialog.setWindowTitle(job.caption);
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
        if (dialog.exec() != QDialog::Accepted) {
            result = {Outcome::Cancelled, QString(), false};
            return;
        }
    }
    result.file = !printer.outputFileName().isEmpty();
    result.place = result.file ? printer.outputFileName() : printer.printerName();
    if (result.place.isEmpty()) {
        result.outcome = Outcome::NoPrinter;
        return;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        result.outcome = Outcome::NotStarted;
        return;
    }
    job.draw(painter, QRectF(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size()));
    const bool ended = painter.end();
    result.outcome = ended && printer.printerState() != QPrinter::Error ? Outcome::Printed : Outcome::NotEnded;
}
