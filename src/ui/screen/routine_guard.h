// A routine that runs nested inside another (a hot key inside key_read, a menu's routine, help
// over whatever waited for a key) must leave the ambient state of the screen layer as it found
// it. One guard keeps it: each user names the parts it keeps, and the guard puts them back when
// it goes out of scope, whichever way the routine ends.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "ui/screen/keyboard.h"

namespace mirtal {

// The parts of the ambient state a guard keeps.
enum RoutineKeep : unsigned {
    kKeepPointer = 1U << 0,       // mouse pointer hidden meanwhile, shown again afterwards
    kKeepMenu = 1U << 1,          // the menu engine's current menu (through its hook)
    kKeepWindow = 1U << 2,        // the active window is brought back on top afterwards
    kKeepHelpStack = 1U << 3,     // the current category pushed, popped again afterwards
    kKeepHelpCategory = 1U << 4,  // the current help category
    kKeepHotKeys = 1U << 5,       // hot keys off (an empty list) meanwhile, the list put back
    kKeepMouseLevel = 1U << 6,    // the mouse level
    kKeepCursor = 1U << 7,        // the cursor's position and shape
    kKeepWaiting = 1U << 8,       // menu_input_active, cleared meanwhile
};

class RoutineGuard {
  public:
    explicit RoutineGuard(unsigned keep);
    // Put back, in this order: window, help stack, help category, menu, hot keys, mouse level,
    // pointer, waiting flag, cursor position, cursor shape.
    ~RoutineGuard();
    RoutineGuard(const RoutineGuard&) = delete;
    RoutineGuard& operator=(const RoutineGuard&) = delete;

    // Whether the help push succeeded (a full stack pushes nothing, and then nothing is popped).
    bool help_pushed() const { return help_pushed_; }

  private:
    unsigned keep_;
    std::function<void()> restore_menu_;
    std::uint16_t window_ = 0;
    bool help_pushed_ = false;
    std::uint16_t help_category_ = 0;
    HotKeyList hotkeys_;
    int mouse_level_ = 0;
    bool waiting_ = false;
    int cursor_row_ = 0, cursor_col_ = 0;
    int cursor_start_ = 0, cursor_end_ = 0;
};

// Gives a variable of the caller's own a value for the guard's lifetime and puts the old one back.
template <typename T>
class KeepValue {
  public:
    KeepValue(T& variable, T value) : variable_(variable), old_(std::exchange(variable, value)) {}
    ~KeepValue() { variable_ = old_; }
    KeepValue(const KeepValue&) = delete;
    KeepValue& operator=(const KeepValue&) = delete;

  private:
    T& variable_;
    T old_;
};

}  // namespace mirtal
