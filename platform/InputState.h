#pragma once
// The clock and the key states that view code reads (scroll throttles, Alt, Shift, the Z and X
// snapping keys, the ScrollLock switch of grid capture). Windows code asks the system at any
// moment; here the views feed the key table from their key events, and tests set both.

#include <cstdint>

// Milliseconds since an arbitrary start; tests replace the source.
uint32_t GetTickCount();
// Replaces the clock (null: the real one); returns nothing, tests restore it with null.
void SetTickCountSource(uint32_t (*source)());

// Keys the program reads by state.
enum class StateKey { Shift, Control, Alt, Z, X, ScrollLock };

// Whether the key is held down now.
bool IsKeyDown(StateKey key);
// Held keys as the views' key events report them.
void SetKeyDown(StateKey key, bool down);
// The ScrollLock toggle (grid capture). X11 gives programs no reliable way to read the
// keyboard's lock light, so the program keeps its own toggle, switched by the grid-capture
// command and by ScrollLock presses in a view.
bool IsScrollLockOn();
void SetScrollLockOn(bool on);
// Clears every key state (tests, and when the program loses the keyboard).
void ResetKeyStates();

// Mouse-key flags of mouse handlers: the buttons and modifier keys held.
constexpr unsigned MK_LBUTTON = 0x0001;
constexpr unsigned MK_RBUTTON = 0x0002;
constexpr unsigned MK_SHIFT = 0x0004;
constexpr unsigned MK_CONTROL = 0x0008;
constexpr unsigned MK_MBUTTON = 0x0010;
