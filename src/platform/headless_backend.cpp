/*
 * Plays a scripted user to the program: the script methods queue events in order and wait_input
 * hands them out one per call. Typed-ahead keys wait in a second queue, which goes out whole
 * before the script is looked at and takes no clock time. A wait with timeout 0 never reaches the
 * script.
 */
#include "platform/headless_backend.h"

#include "platform/key_codes.h"

namespace mirtal::platform {

void HeadlessBackend::script_key(KeyCode key) {
    script_.push_back({InputEvent{InputEvent::Kind::key, key, 0, 0, 0}});
}

void HeadlessBackend::script_keys(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) script_key(k);
}

void HeadlessBackend::script_text(std::string_view text) {
    for (char c : text) script_key(key_for_char(static_cast<unsigned char>(c)));
}

void HeadlessBackend::script_mouse(int row, int col, int buttons) {
    script_.push_back({InputEvent{InputEvent::Kind::mouse, 0, row, col, buttons}});
    last_buttons_ = buttons;
}

void HeadlessBackend::script_wheel(int row, int col, int step) {
    InputEvent e{InputEvent::Kind::mouse, 0, row, col, 0};
    // Taken when the step is scripted, not when it is delivered, so a press must be scripted
    // before the wheel step that holds it.
    e.buttons = last_buttons_;
    e.wheel = step;
    script_.push_back({e});
}

void HeadlessBackend::script_resize(int rows, int columns) {
    InputEvent e;
    e.kind = InputEvent::Kind::resized;
    e.row = rows;
    e.col = columns;
    script_.push_back({e});
}

void HeadlessBackend::script_notice_escape() {
    InputEvent e;
    e.kind = InputEvent::Kind::leave;
    script_.push_back({e});
}

void HeadlessBackend::script_idle() {
    script_.push_back({InputEvent{}, true});
}

void HeadlessBackend::type_ahead(KeyCode key) {
    pending_.push_back(InputEvent{InputEvent::Kind::key, key, 0, 0, 0});
}

bool HeadlessBackend::wait_input(int timeout_ms, std::vector<InputEvent>& out) {
    if (!pending_.empty()) {
        out.insert(out.end(), pending_.begin(), pending_.end());
        pending_.clear();
        return true;
    }
    if (timeout_ms == 0) return false;
    if (timeout_ms > 0) ++timed_waits_;
    // A pause of the user's: a wait with a time limit runs out; one without goes on to what
    // the user does next.
    while (!script_.empty() && script_.front().idle) {
        // Each idle entry uses up one timed wait: with two queued, two 50 ms waits return false
        // and move the clock 100 ms; a negative timeout drops both.
        script_.pop_front();
        if (timeout_ms > 0) {
            sleep_ms(static_cast<std::uint64_t>(timeout_ms));
            return false;
        }
    }
    if (script_.empty()) throw HeadlessScriptExhausted();
    // Time moves on a little with every event, as it would while a person types.
    clock_ms_ += 10;
    const InputEvent e = script_.front().event;
    script_.pop_front();
    // The size changes only on delivery, so text_rows() gives the old height until then.
    if (e.kind == InputEvent::Kind::resized) {
        rows_ = e.row;
        if (e.col > 0) columns_ = e.col;
    }
    out.push_back(e);
    return true;
}

}  // namespace mirtal::platform
