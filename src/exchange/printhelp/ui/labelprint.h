#pragma once
// Paints mailing labels on a printer (a real one, the print preview or a PDF
// file): thirty to a sheet, as many sheets as the labels need, always on an
// upright page.
#include "exchange/printhelp/labels.h"

class QPrinter;

namespace kn {

// The fonts of the label lines: the name and the city lines in DejaVu Sans,
// the first address line in Liberation Sans; each line shrinks to fit its cell.
void paintAddressLabels(QPrinter& printer, const std::vector<LabelLines>& labels, int labelsDown, int labelsRight);

// A printer set up for label sheets: US Letter, the whole paper addressable.
void prepareLabelPrinter(QPrinter& printer);

// Label stock goes through the printer upright, so the labels are laid out on
// an upright page whatever orientation the set-up chose: on a landscape page
// the lower rows would run off, and a sheet laid across it would print over
// the edges of the real labels. The paper size chosen stays.
void keepLabelSheetUpright(QPrinter& printer);

} // namespace kn
