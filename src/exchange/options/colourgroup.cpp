/*
 * Moves thirteen colours and the transNote flag between a drawer's record and a group that can be
 * edited apart from it, and turns transparent colours into check boxes and back. A group is taken
 * from the record, its boxes are read once at open, each later change of a box is applied to the
 * group, and the group can then be written back whole. The caption and the chart of standard
 * colours are fixed data that use neither.
 */
#include "exchange/options/colourgroup.h"

#include "platform/colour.h"

namespace kn {

ColourGroup ColourGroup::of(const DrawerSettings& ns)
{
    // Filled by position, so this order must follow the member order of ColourGroup: two swapped
    // int32_t values would still compile and exchange their colours.
    return {ns.browseGrid, ns.browseGridF, ns.browseUncat, ns.browseUncatF, ns.grb1,       ns.grb2,
            ns.bg,         ns.fg,          ns.border,      ns.transNote,    ns.screenText, ns.selectText,
            ns.selectBack, ns.selectTabBack};
}

void ColourGroup::applyTo(DrawerSettings& ns) const
{
    ns.browseGrid = browseGrid, ns.browseGridF = browseGridF, ns.browseUncat = browseUncat;
    ns.browseUncatF = browseUncatF, ns.grb1 = grb1, ns.grb2 = grb2, ns.bg = bg, ns.fg = fg, ns.border = border;
    ns.transNote = transNote, ns.screenText = screenText, ns.selectText = selectText, ns.selectBack = selectBack;
    ns.selectTabBack = selectTabBack;
}

QString colourWindowCaption(const QString& drawerName, int tab)
{
    static const char* const parts[] = {" Browses", " Browse green bar effect", " Note box, border, and text",
                                        " Data without category colors assigned", " Default screen text colors"};
    QString caption = drawerName.trimmed() + QStringLiteral(" - Color settings for ");
    // Pages count from 1 and the array from 0, so tab 3 takes parts[2]. The check keeps 0 or 6
    // from reading outside the array.
    if (tab >= 1 && tab <= 5)
        caption += QLatin1String(parts[tab - 1]);
    return caption;
}

TransparentBoxes openTransparentBoxes(ColourGroup& g)
{
    // The flag is raised here but not lowered: a group with an opaque bg and transNote 1 opens
    // with the note box checked.
    if (g.bg == kTransparent)
        g.transNote = 1;
    return {g.border == kTransparent, g.transNote == 1, g.browseUncat == kTransparent};
}

void applyTransparentBoxes(ColourGroup& g, const TransparentBoxes& boxes)
{
    // An opaque colour under an unchecked box is left as it is, so changing one box does not
    // disturb the others. The colour from before a check is not kept: checking and then unchecking
    // ends in white.
    auto apply = [](int32_t& colour, bool transparent) {
        if (transparent)
            colour = kTransparent;
        else if (colour == kTransparent)
            colour = kWhite;
    };
    apply(g.border, boxes.border);
    apply(g.bg, boxes.noteBack);
    g.transNote = boxes.noteBack ? 1 : 0;
    apply(g.browseUncat, boxes.uncatBack);
}

const std::array<ChartColour, 33>& standardColourChart()
{
    // Columns 1 to 3 hold an index under kSystemColourFlag, such as flag | 5 for "Window"; columns
    // 4 and 5 hold plain RGB values.
    auto sys = [](int index) { return int32_t(kSystemColourFlag | uint32_t(index)); };
    static const std::array<ChartColour, 33> chart{{
        {1, "Scrollbar", sys(0)},          {1, "Desktop", sys(1)},
        {1, "Active Caption", sys(2)},     {1, "ActiveCaptionText", sys(9)},
        {1, "AppWorkspace", sys(12)},      {1, "ButtonFace", sys(15)},
        {1, "ButtonHighlight", sys(20)},   {2, "ButtonShadow", sys(16)},
        {2, "MenuText", sys(7)},           {2, "Window", sys(5)},
        {2, "WindowFrame", sys(6)},        {2, "WindowText", sys(8)},
        {2, "ActiveBorder", sys(10)},      {2, "ControlText", sys(18)},
        {3, "Menu", sys(4)},               {3, "GrayText", sys(17)},
        {3, "Highlight", sys(13)},         {3, "HighlightText", sys(14)},
        {3, "InactiveBorder", sys(11)},    {3, "InactiveCaption", sys(3)},
        {3, "InactiveCaptionText", sys(19)},
        {4, "HotTrack", colourFromRgb(0, 102, 204)},
        {4, "Info", colourFromRgb(255, 255, 225)},
        {4, "InfoText", colourFromRgb(0, 0, 0)},
        {4, "MenuHighlight", colourFromRgb(51, 153, 255)},
        {4, "GradientActiveCaption", colourFromRgb(185, 209, 234)},
        {4, "GradientInactiveCaption", colourFromRgb(215, 228, 242)},
        {5, "MenuBar", colourFromRgb(240, 240, 240)},
        {5, "Control", colourFromRgb(240, 240, 240)},
        {5, "ControlDark", colourFromRgb(160, 160, 160)},
        {5, "ControlDarkDark", colourFromRgb(105, 105, 105)},
        {5, "ControlLight", colourFromRgb(227, 227, 227)},
        {5, "ControlLightLight", colourFromRgb(255, 255, 255)},
    }};
    return chart;
}

} // namespace kn
