#pragma once
// Paints mailing labels on a printer (a real one, the print preview or a PDF
// file): thirty to a sheet, as many sheets as the labels need.
#include "exchange/printhelp/labels.h"

class QPrinter;

namespace kn {

// The fonts of the label lines: the name and the city lines in DejaVu Sans,
// the first address line in Liberation Sans; each line shrinks to fit its cell.
void paintAddressLabels(QPrinter& printer, const std::vector<LabelLines>& labels, int labelsDown, int labelsRight);

// A printer set up for label sheets: US Letter, the whole paper addressable.
void prepareLabelPrinter(QPrinter& printer);

} // namespace kn
