/*
 * Translates Qt key and mouse events into the palette's own local events.
 * `commandPaletteLocalEvent` sorts by event type and casts; the key path then works out a key code
 * and the typed characters separately, because the code stands for a key's position where that is
 * known, while the characters follow the layout. An empty result means the event is of no interest
 * to the palette. The functions keep no state between events apart from one constant table.
 */
#include "CorvaneCore/palette/ui/CommandPaletteQtEvents.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <unordered_map>

#include "CorvaneCore/commands/ui/QtKeyModifiers.hpp"
#include "CorvanePlatform/KeyboardLayout.hpp"

namespace corvane {

namespace {

// Keys that type no text, and the US layout's keys, by position.
const std::unordered_map<int, std::int64_t>& paletteQtKeyCodes() {
    // Built once, on first use. The codes do not follow the order of the characters: 6 is 22 and 5
    // is 23. Backtab shares Tab's code, so Shift+Tab is still the Tab key and only the modifiers
    // tell them apart.
    static const std::unordered_map<int, std::int64_t> codes = {
        {Qt::Key_Return, 36},   {Qt::Key_Tab, 48},      {Qt::Key_Backtab, 48},   {Qt::Key_Space, 49},   {Qt::Key_Backspace, 51},
        {Qt::Key_Escape, 53},   {Qt::Key_Meta, 55},     {Qt::Key_Super_L, 55},   {Qt::Key_Super_R, 55}, {Qt::Key_Shift, 56},
        {Qt::Key_CapsLock, 57}, {Qt::Key_Alt, 58},      {Qt::Key_AltGr, 61},     {Qt::Key_Control, 59}, {Qt::Key_Enter, 76},
        {Qt::Key_Home, 115},    {Qt::Key_PageUp, 116},  {Qt::Key_Delete, 117},   {Qt::Key_End, 119},    {Qt::Key_PageDown, 121},
        {Qt::Key_Left, 123},    {Qt::Key_Right, 124},   {Qt::Key_Down, 125},     {Qt::Key_Up, 126},     {Qt::Key_F1, 122},
        {Qt::Key_F2, 120},      {Qt::Key_F3, 99},       {Qt::Key_F4, 118},       {Qt::Key_F5, 96},      {Qt::Key_F6, 97},
        {Qt::Key_F7, 98},       {Qt::Key_F8, 100},      {Qt::Key_F9, 101},       {Qt::Key_F10, 109},    {Qt::Key_F11, 103},
        {Qt::Key_F12, 111},     {Qt::Key_A, 0},         {Qt::Key_S, 1},          {Qt::Key_D, 2},        {Qt::Key_F, 3},
        {Qt::Key_H, 4},         {Qt::Key_G, 5},         {Qt::Key_Z, 6},          {Qt::Key_X, 7},        {Qt::Key_C, 8},
        {Qt::Key_V, 9},         {Qt::Key_B, 11},        {Qt::Key_Q, 12},         {Qt::Key_W, 13},       {Qt::Key_E, 14},
        {Qt::Key_R, 15},        {Qt::Key_Y, 16},        {Qt::Key_T, 17},         {Qt::Key_1, 18},       {Qt::Key_2, 19},
        {Qt::Key_3, 20},        {Qt::Key_4, 21},        {Qt::Key_6, 22},         {Qt::Key_5, 23},       {Qt::Key_Equal, 24},
        {Qt::Key_9, 25},        {Qt::Key_7, 26},        {Qt::Key_Minus, 27},     {Qt::Key_8, 28},       {Qt::Key_0, 29},
        {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31},    {Qt::Key_U, 32},         {Qt::Key_BracketLeft, 33}, {Qt::Key_I, 34},
        {Qt::Key_P, 35},        {Qt::Key_L, 37},        {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39}, {Qt::Key_K, 40},
        {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42}, {Qt::Key_Comma, 43},   {Qt::Key_Slash, 44},   {Qt::Key_N, 45},
        {Qt::Key_M, 46},        {Qt::Key_Period, 47},   {Qt::Key_QuoteLeft, 50},
    };
    return codes;
}

// Keys whose code does not depend on the layout's letters.
bool paletteQtIsNamedKey(int key) { return key >= Qt::Key_Escape && key <= Qt::Key_F35; }

// Tries three sources in order: the Return and Enter rule, the native scan code, then the table.
std::int64_t paletteQtKeyCode(const QKeyEvent& key) {
    const int qtKey = key.key();
    // Settled first because the keypad matters: Return with the keypad modifier, or Enter, gives
    // 76, and plain Return gives 36. The `||` binds tighter than the `?`, so both tests choose
    // between the two codes.
    if (qtKey == Qt::Key_Enter || qtKey == Qt::Key_Return) return (key.modifiers() & Qt::KeypadModifier) || qtKey == Qt::Key_Enter ? 76 : 36;
    // On X11 the key's position is known whatever the layout types on it.
    if (!paletteQtIsNamedKey(qtKey) && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // A scan code without a known position falls through to the table. The table goes by what
        // the key types: on a German layout the key typing Z gives 6 there, although it sits where
        // the US layout has Y, which is 16.
        if (const auto code = virtualKeyCodeOfNativeScanCode(key.nativeScanCode())) return *code;
    }
    const auto found = paletteQtKeyCodes().find(qtKey);
    // Keys missing from the table, such as F13, get the unknown code and are still delivered as
    // events.
    return found == paletteQtKeyCodes().end() ? kCommandPaletteUnknownKeyCode : found->second;
}

std::string paletteQtCharacters(const QKeyEvent& key) {
    const int qtKey = key.key();
    // Letters are taken from the key, not from its text, because with Control held the text is a
    // control character. The result is lowercase even with Shift or Caps Lock: Shift+A gives "a",
    // and Shift shows in the modifier flags alone.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return std::string(1, static_cast<char>('a' + (qtKey - Qt::Key_A)));
    // May be empty, for keys that type nothing.
    return key.text().toStdString();
}

std::optional<CommandPaletteLocalEvent> paletteQtKeyEvent(const QKeyEvent& key, WindowNumber window) {
    const bool modifier = isQtModifierKey(key.key());
    // Releases matter for modifier keys alone; the release of an ordinary key is dropped.
    if (key.type() == QEvent::KeyRelease && !modifier) return std::nullopt;
    InputEvent event;
    // Press and release of a modifier both become `flagsChanged`, so a receiver can tell them
    // apart only by the modifier flags.
    event.type = modifier ? InputEventType::flagsChanged : InputEventType::keyDown;
    event.keyCode = paletteQtKeyCode(key);
    event.modifierFlags = qtPlatformModifierFlags(key.modifiers());
    event.isRepeat = key.isAutoRepeat();
    event.windowNumber = window;
    // Modifier keys carry no characters.
    return CommandPaletteLocalEvent{event, modifier ? std::string() : paletteQtCharacters(key)};
}

std::optional<CommandPaletteLocalEvent> paletteQtMouseEvent(const QMouseEvent& mouse, WindowNumber window) {
    InputEvent event;
    switch (mouse.button()) {
    case Qt::LeftButton:
        event.type = InputEventType::leftMouseDown;
        event.buttonNumber = 0;
        break;
    case Qt::RightButton:
        event.type = InputEventType::rightMouseDown;
        event.buttonNumber = 1;
        break;
    default:
        event.type = InputEventType::otherMouseDown;
        // Middle is 2, and each further button is 3, so a back and a forward button look the same
        // to the receiver.
        event.buttonNumber = mouse.button() == Qt::MiddleButton ? 2 : 3;
        break;
    }
    event.modifierFlags = qtPlatformModifierFlags(mouse.modifiers());
    // The global position goes on as Qt gives it, with y growing downwards; unlike the drawing
    // code, nothing is flipped here.
    event.location = Point{mouse.globalPosition().x(), mouse.globalPosition().y()};
    event.windowNumber = window;
    return CommandPaletteLocalEvent{event, {}};
}

}  // namespace

// The casts rely on Qt's pairing of event types and classes, so a new case must name a type that
// really comes as the class it is cast to. Mouse moves and button releases give nothing.
std::optional<CommandPaletteLocalEvent> commandPaletteLocalEvent(const QEvent& event, WindowNumber window) {
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return paletteQtKeyEvent(static_cast<const QKeyEvent&>(event), window);
    case QEvent::MouseButtonPress: return paletteQtMouseEvent(static_cast<const QMouseEvent&>(event), window);
    default: return std::nullopt;
    }
}

}  // namespace corvane
