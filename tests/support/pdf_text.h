// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads back the text of a PDF file as Qt's PDF writer writes it: the pages'
// content streams (compressed or not), their text objects, and each font's
// map from glyphs back to characters. Enough for the game's own documents,
// not for PDF files at large.

#include <QByteArray>
#include <QStringList>

// What a document holds: its pages and, page after page, the text of each
// text object (BT … ET) in the order it is drawn. A blank glyph reads as a
// blank, whichever blank it was drawn for. Empty when the data is no PDF.
struct PdfText {
    int pages = 0;
    QStringList texts;
    QString title; // the document's title from its information dictionary
};

PdfText readPdf(const QByteArray &pdf);
