#pragma once

// The key codes, shift masks and button masks the window handlers work with, from Qt's keys,
// modifiers and buttons. The only place where that mapping is made.

#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdint>

namespace Views {

inline constexpr std::int16_t KeyLeft = 37;
inline constexpr std::int16_t KeyUp = 38;
inline constexpr std::int16_t KeyRight = 39;
inline constexpr std::int16_t KeyDown = 40;
inline constexpr std::int16_t KeyReturn = 13;
inline constexpr std::int16_t KeySpace = 32;
inline constexpr std::int16_t KeyPlus = 107; // the keypad's, and "+" or "=" on the main keys
inline constexpr std::int16_t KeyMinus = 109;

inline constexpr std::int16_t ShiftMask = 1;
inline constexpr std::int16_t CtrlMask = 2;
inline constexpr std::int16_t AltMask = 4;

inline constexpr std::int16_t LeftButton = 1;
inline constexpr std::int16_t RightButton = 2;
inline constexpr std::int16_t MiddleButton = 4;

// Arrows and the page and line keys get their classic virtual-key codes; space, digits and
// letters already share theirs with Qt. Every other key is 0, which no handler acts on.
inline std::int16_t KeyCodeOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left:
        return KeyLeft;
    case Qt::Key_Up:
        return KeyUp;
    case Qt::Key_Right:
        return KeyRight;
    case Qt::Key_Down:
        return KeyDown;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyReturn;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return KeyPlus;
    case Qt::Key_Minus:
        return KeyMinus;
    default:
        break;
    }
    if (qtKey == Qt::Key_Space || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return std::int16_t(qtKey);
    return 0;
}

inline std::int16_t ShiftOf(Qt::KeyboardModifiers modifiers)
{
    std::int16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        mask |= CtrlMask;
    if (modifiers & Qt::AltModifier)
        mask |= AltMask;
    return mask;
}

inline std::int16_t ButtonsOf(Qt::MouseButtons buttons)
{
    std::int16_t mask = 0;
    if (buttons & Qt::LeftButton)
        mask |= LeftButton;
    if (buttons & Qt::RightButton)
        mask |= RightButton;
    if (buttons & Qt::MiddleButton)
        mask |= MiddleButton;
    return mask;
}

inline std::int16_t KeyCodeOf(const QKeyEvent &event)
{
    return KeyCodeOf(event.key());
}

// A press or release reports the one button that changed; a move reports every button held.
inline std::int16_t ButtonOf(const QMouseEvent &event)
{
    if (event.type() == QEvent::MouseMove)
        return ButtonsOf(event.buttons());
    return ButtonsOf(event.button());
}

} // namespace Views
