#pragma once
// The time-range picker's rules: a begin and an end time on a 24-hour bar of
// 5-minute steps (4 minutes a unit, 360 units a day), set by pressing and
// dragging, by typing or by the shift buttons, and the help line that says
// what the mouse would do.
#include <QString>

#include <cstdint>

namespace kn {

inline constexpr int kTimeStep = 30000;          // 5 minutes in hundredths
inline constexpr int kBarUnits = 360;            // 24 hours
inline constexpr int32_t kLastStepEnd = 8634001; // 23:59

class TimeRange {
public:
    TimeRange(int32_t begin = 0, int32_t end = 0) : m_begin(begin), m_end(end) { update(); }

    int32_t begin() const { return m_begin; }
    int32_t end() const { return m_end; }
    int32_t duration() const { return m_duration; }
    int dragState() const { return m_drag; }
    int hoverState() const { return m_hover; }
    bool busy() const { return m_busy; }
    void setBusy(bool b) { m_busy = b; }

    // The time under a bar position (units from the bar's left end): the
    // nearest 5-minute step.
    static int32_t timeAt(double unit);

    // Mouse on the bar: the unit under it and whether it is in the range box's band.
    void mouseInOut();
    void mouseDown(double unit, bool inBand);
    void mouseMove(double unit, bool inBand);
    void mouseUp(double unit, bool inBand);

    void typedBegin(int32_t t);
    void typedEnd(int32_t t);
    // False: refused (the shift would pass midnight); the caller beeps.
    bool shiftMinus();
    bool shiftPlus();
    void clear();

    QString helpText() const;
    // The range box in bar units; hidden below 5 minutes.
    struct Box {
        bool shown = false;
        int x = 0;
        int width = 0;
    };
    Box box() const;

private:
    void update();
    bool onRange(int32_t t) const;

    int32_t m_begin = 0, m_end = 0, m_duration = 0;
    int m_drag = 0, m_hover = 0;
    int32_t m_anchor = 0;
    bool m_busy = false;
};

} // namespace kn
