#pragma once
// The dashboard: one self-contained HTML page (no scripts, fonts, images
// or style sheets from anywhere else) with the figures as inline SVG
// charts and a table of the levels. It reads well on a phone (one column)
// and on a desktop (a grid). Everything taken from events is escaped.

#include <string>

#include "studio/ReportFigures.h"

namespace ReportPage {
// `source` names the database in the page's heading; `generated` is the
// time the page was made, as text.
std::string Html(const ReportFigures& f, const std::string& source, const std::string& generated);
}  // namespace ReportPage
