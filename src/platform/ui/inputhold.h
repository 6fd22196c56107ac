#pragma once
// While the program waits for work that runs on a thread of its own (a long
// delete), its windows take no input but keep painting: keys, clicks, the
// wheel and the close boxes of every window are eaten, and after a moment
// the pointer shows the wait. No event loop of its own: the code that asked
// goes on when the work reports back.
namespace kn {

class InputHold {
public:
    InputHold();
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    // The pointer shows the wait once the hold has lasted this long.
    static constexpr int kBusyCursorMs = 150;
};

// True while an InputHold is in place.
bool inputHeld();

} // namespace kn
