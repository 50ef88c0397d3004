/*
 * Turns the simulated desktop's state into JSON text and back, and keeps that text in a file.
 * Saving runs from writeThrough through encodeSimWorld and the encode helpers, and touches the
 * disk only when the text differs from what was last written. Loading takes the text that read
 * returns into decodeSimWorld, which parses it, decodes it into a separate DecodedWorld, checks
 * the references inside it and only then assigns to the state. The encode and decode helpers share
 * their key names and list layouts without a common table, so a change to one side needs the same
 * change on the other. Whatever does not fit ends in refuse, which throws SimWorldFileError.
 */
#include "CorvanePlatform/sim/SimWorldFile.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

namespace corvane {

namespace {

using Json = nlohmann::json;

// Both are compared for equality in decodeFacts, so a change to either makes files already on disk
// unreadable; there is no path that converts another version.
constexpr std::string_view kFormat = "corvane-sim-world";
constexpr int kVersion = 1;
// Far beyond any staged world; a larger file is refused before parsing.
constexpr std::uintmax_t kLargestFile = 16u << 20;
// Applies to each list taken through arrayAt, not to the file as a whole. Exactly 100,000 entries
// still pass.
constexpr std::size_t kMostEntries = 100'000;
// Counted in bytes of UTF-8, not in characters, so a title of two-byte letters reaches it after
// 2,048 of them.
constexpr std::size_t kLongestText = 4096;

// Encoding -------------------------------------------------------------------

Json encodeRect(const Rect& rect) { return Json::array({rect.minX(), rect.minY(), rect.width(), rect.height()}); }
// Whole seconds first, then the microseconds within that second; startTimeAt reads them by
// position.
Json encodeStartTime(const ProcessStartTime& time) { return Json::array({time.seconds, time.microseconds}); }

// An absent value is written as null and its key stays in place, because field refuses an object
// that lacks a key. The optional readers turn the null back into an empty optional.
template <class T>
Json encodeOptional(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// These names are part of the file format and must match the ones presenceAt compares with. A
// renamed enumerator can keep its old text here.
const char* presenceName(SimWindowPresence presence) {
    switch (presence) {
        case SimWindowPresence::live: return "live";
        case SimWindowPresence::detachedBacking: return "detachedBacking";
        case SimWindowPresence::closed: return "closed";
    }
    // Reached only by a value outside the enumerators. It still yields a name that presenceAt
    // accepts, so the file stays readable.
    return "closed";
}

// The counterpart of policyAt, with the same rule: a name changed here alone produces files that
// policyAt refuses.
const char* policyName(ActivationPolicy policy) {
    switch (policy) {
        case ActivationPolicy::regular: return "regular";
        case ActivationPolicy::accessory: return "accessory";
        case ActivationPolicy::prohibited: return "prohibited";
    }
    return "regular";
}

// The Spaces are written as ids in the display's own order; the records behind them go into the
// separate "spaces" list, and checkDisplaysAndSpaces ties the two together on loading.
Json encodeDisplay(const SimDisplay& display) {
    return {{"id", display.id},
            {"uuid", encodeOptional(display.uuid)},
            {"bounds", encodeRect(display.bounds)},
            {"visibleFrame", encodeRect(display.visibleFrame)},
            {"spaces", display.spaces},
            {"currentSpace", display.currentSpace}};
}

// The display's id is stored here as well as the Space's id in the display's list, so the link
// exists in both directions and must agree when read.
Json encodeSpace(const SimSpace& space) {
    return {{"id", space.id64}, {"managedID", encodeOptional(space.managedID)}, {"uuid", space.uuid}, {"type", space.type}, {"display", space.display}};
}

// A terminated application is written like a running one, with its flag set, since windows refer
// to applications by instance and would otherwise lose their owner.
Json encodeApplication(const SimApplication& app) {
    return {{"pid", app.pid},
            {"instance", app.instance},
            {"bundleIdentifier", encodeOptional(app.bundleIdentifier)},
            {"name", encodeOptional(app.name)},
            {"activationPolicy", policyName(app.activationPolicy)},
            {"startTime", encodeStartTime(app.startTime)},
            {"hidden", app.hidden},
            {"terminated", app.terminated},
            {"focusedWindow", encodeOptional(app.focusedWindow)},
            {"mainWindow", encodeOptional(app.mainWindow)}};
}

// Two keys differ from their members: "level" holds the layer and "instance" the appInstance. The
// elements are kept so that decodeSimWorld can rebuild the map from element to window.
Json encodeWindow(const SimWindow& window) {
    return {{"number", window.number},
            {"pid", window.pid},
            {"instance", window.appInstance},
            {"elements", window.elementIDs},
            {"presence", presenceName(window.presence)},
            {"title", window.title},
            {"role", window.role},
            {"subrole", window.subrole},
            {"modal", window.modal},
            {"minimized", window.minimized},
            {"fullScreen", window.fullScreen},
            {"zoomed", window.zoomed},
            {"level", window.layer},
            {"spaces", window.spaces},
            {"frame", encodeRect(window.frame)}};
}

// Decoding -------------------------------------------------------------------

[[noreturn]] void refuse(const std::string& why) { throw SimWorldFileError("simulated world file: " + why); }

// Returns a reference into the parsed document, so the result is valid only while the root object
// lives. A key that is present with null counts as found; whether null is allowed is up to the
// caller.
const Json& field(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end()) refuse(std::string("missing \"") + name + "\"");
    return *found;
}

const Json& objectAt(const Json& object, const char* name) {
    const Json& value = field(object, name);
    if (!value.is_object()) refuse(std::string("\"") + name + "\" is not an object");
    return value;
}

// The size is tested before the caller decodes a single entry, so an oversized list costs no more
// than its parsing. Rectangles, dates and the cursor do not come through here, as they demand an
// exact length themselves.
const Json& arrayAt(const Json& object, const char* name) {
    const Json& value = field(object, name);
    if (!value.is_array()) refuse(std::string("\"") + name + "\" is not a list");
    if (value.size() > kMostEntries) refuse(std::string("\"") + name + "\" has too many entries");
    return value;
}

// Converts without ever wrapping around. The parser stores non-negative whole numbers as unsigned
// and negative ones as signed, hence the two branches, each comparing with the target's limits
// before the cast. A number with a fraction part, even 1.0, is stored as floating point and is
// refused at the end. That last call needs no return after it because refuse is marked noreturn.
template <class Integer>
Integer integerValue(const Json& value, const char* name) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // For a 32-bit signed target, 3000000000 is above 2147483647 and is refused here instead
        // of turning into a negative number.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<Integer>::max())) refuse(std::string("\"") + name + "\" is out of range");
        return static_cast<Integer>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if constexpr (std::is_signed_v<Integer>) {
            if (number < std::numeric_limits<Integer>::min() || number > std::numeric_limits<Integer>::max()) {
                refuse(std::string("\"") + name + "\" is out of range");
            }
        } else {
            // The sign has to be tested first: cast to unsigned, -1 would become
            // 18446744073709551615 and be compared as a huge positive number.
            if (number < 0 || static_cast<std::uint64_t>(number) > std::numeric_limits<Integer>::max()) {
                refuse(std::string("\"") + name + "\" is out of range");
            }
        }
        return static_cast<Integer>(number);
    }
    refuse(std::string("\"") + name + "\" is not a whole number");
}

template <class Integer>
Integer integerAt(const Json& object, const char* name) {
    return integerValue<Integer>(field(object, name), name);
}

// Only an explicit null means absent. A missing key is refused by field, and a wrong type by
// integerValue.
template <class Integer>
std::optional<Integer> optionalIntegerAt(const Json& object, const char* name) {
    const Json& value = field(object, name);
    if (value.is_null()) return std::nullopt;
    return integerValue<Integer>(value, name);
}

bool booleanAt(const Json& object, const char* name) {
    const Json& value = field(object, name);
    if (!value.is_boolean()) refuse(std::string("\"") + name + "\" is not true or false");
    return value.get<bool>();
}

// The name serves only the error message; for a text inside a list the caller would pass the
// list's name.
std::string textValue(const Json& value, const char* name) {
    if (!value.is_string()) refuse(std::string("\"") + name + "\" is not a text");
    auto text = value.get<std::string>();
    if (text.size() > kLongestText) refuse(std::string("\"") + name + "\" is too long");
    return text;
}

std::string textAt(const Json& object, const char* name) { return textValue(field(object, name), name); }

std::optional<std::string> optionalTextAt(const Json& object, const char* name) {
    const Json& value = field(object, name);
    if (value.is_null()) return std::nullopt;
    return textValue(value, name);
}

// Whole numbers are accepted too, so 25 and 25.0 read as the same coordinate.
double finiteValue(const Json& value, const char* name) {
    if (!value.is_number()) refuse(std::string("\"") + name + "\" is not a number");
    const double number = value.get<double>();
    if (!std::isfinite(number)) refuse(std::string("\"") + name + "\" is not finite");
    return number;
}

// The four numbers are left edge, top edge, width and height, as encodeRect writes them. A size of
// zero is allowed: [10, 20, 300, 0] passes, while [10, 20, 300, -1] is refused. The position may
// be negative.
Rect rectAt(const Json& object, const char* name) {
    const Json& value = field(object, name);
    if (!value.is_array() || value.size() != 4) refuse(std::string("\"") + name + "\" is not a rectangle");
    const Rect rect(finiteValue(value[0], name), finiteValue(value[1], name), finiteValue(value[2], name), finiteValue(value[3], name));
    if (rect.width() < 0 || rect.height() < 0) refuse(std::string("\"") + name + "\" has a negative size");
    return rect;
}

// The microseconds must stay within 0 to 999999, so each moment has one spelling. That matters
// because checkApplicationsAndWindows compares launch dates for equality: 5 s and 1000000 µs would
// not equal 6 s and 0 µs.
ProcessStartTime startTimeAt(const Json& object, const char* name) {
    const Json& value = field(object, name);
    if (!value.is_array() || value.size() != 2) refuse(std::string("\"") + name + "\" is not a launch date");
    const ProcessStartTime time{integerValue<std::int64_t>(value[0], name), integerValue<std::int32_t>(value[1], name)};
    if (time.seconds < 0 || time.microseconds < 0 || time.microseconds >= 1'000'000) refuse(std::string("\"") + name + "\" is out of range");
    return time;
}

// Keeps the order of the file and any repeated entries. Where a repeat is not allowed, as in a
// display's Spaces or the window order, the later checks find it.
template <class Integer>
std::vector<Integer> integerListAt(const Json& object, const char* name) {
    std::vector<Integer> result;
    for (const Json& entry : arrayAt(object, name)) result.push_back(integerValue<Integer>(entry, name));
    return result;
}

// An unknown name refuses the file rather than falling back to a default, unlike presenceName on
// the way out.
SimWindowPresence presenceAt(const Json& object) {
    const auto name = textAt(object, "presence");
    if (name == "live") return SimWindowPresence::live;
    if (name == "detachedBacking") return SimWindowPresence::detachedBacking;
    if (name == "closed") return SimWindowPresence::closed;
    refuse("unknown window presence \"" + name + "\"");
}

ActivationPolicy policyAt(const Json& object) {
    const auto name = textAt(object, "activationPolicy");
    if (name == "regular") return ActivationPolicy::regular;
    if (name == "accessory") return ActivationPolicy::accessory;
    if (name == "prohibited") return ActivationPolicy::prohibited;
    refuse("unknown activation policy \"" + name + "\"");
}

// Looks at this entry alone. Whether the listed Spaces exist, and whether the current one is among
// them, can be told only once the "spaces" list has been decoded too.
SimDisplay decodeDisplay(const Json& entry) {
    if (!entry.is_object()) refuse("a display is not an object");
    SimDisplay display;
    display.id = integerAt<DisplayID>(entry, "id");
    display.uuid = optionalTextAt(entry, "uuid");
    display.bounds = rectAt(entry, "bounds");
    display.visibleFrame = rectAt(entry, "visibleFrame");
    display.spaces = integerListAt<SpaceID>(entry, "spaces");
    display.currentSpace = integerAt<SpaceID>(entry, "currentSpace");
    return display;
}

SimSpace decodeSpace(const Json& entry) {
    if (!entry.is_object()) refuse("a Space is not an object");
    SimSpace space;
    space.id64 = integerAt<SpaceID>(entry, "id");
    space.managedID = optionalIntegerAt<std::uint64_t>(entry, "managedID");
    space.uuid = textAt(entry, "uuid");
    space.type = integerAt<std::uint64_t>(entry, "type");
    space.display = integerAt<DisplayID>(entry, "display");
    return space;
}

// The fields set here are the ones the file holds; any other member of the application keeps its
// default value.
SimApplication decodeApplication(const Json& entry) {
    if (!entry.is_object()) refuse("an application is not an object");
    SimApplication app;
    app.pid = integerAt<ProcessID>(entry, "pid");
    if (app.pid < 1) refuse("an application's pid is below 1");
    app.instance = integerAt<std::uint64_t>(entry, "instance");
    app.bundleIdentifier = optionalTextAt(entry, "bundleIdentifier");
    app.name = optionalTextAt(entry, "name");
    app.activationPolicy = policyAt(entry);
    app.startTime = startTimeAt(entry, "startTime");
    app.hidden = booleanAt(entry, "hidden");
    app.terminated = booleanAt(entry, "terminated");
    app.focusedWindow = optionalIntegerAt<WindowNumber>(entry, "focusedWindow");
    app.mainWindow = optionalIntegerAt<WindowNumber>(entry, "mainWindow");
    return app;
}

// As with the other decoders, only the entry itself is judged here; its owner, Spaces and elements
// are checked once everything is decoded.
SimWindow decodeWindow(const Json& entry) {
    if (!entry.is_object()) refuse("a window is not an object");
    SimWindow window;
    window.number = integerAt<WindowNumber>(entry, "number");
    // With 0 refused here, a focused window or an order entry of 0 is refused as well, since both
    // must name a window in the decoded map.
    if (window.number == 0) refuse("a window's number is 0");
    // No lower limit is needed at this point: the window's pid must later equal that of its
    // application, which is at least 1.
    window.pid = integerAt<ProcessID>(entry, "pid");
    window.appInstance = integerAt<std::uint64_t>(entry, "instance");
    window.elementIDs = integerListAt<std::uint64_t>(entry, "elements");
    window.presence = presenceAt(entry);
    window.title = textAt(entry, "title");
    window.role = textAt(entry, "role");
    window.subrole = textAt(entry, "subrole");
    window.modal = booleanAt(entry, "modal");
    window.minimized = booleanAt(entry, "minimized");
    window.fullScreen = booleanAt(entry, "fullScreen");
    window.zoomed = booleanAt(entry, "zoomed");
    window.layer = integerAt<std::int64_t>(entry, "level");
    for (const SpaceID space : integerListAt<SpaceID>(entry, "spaces")) window.spaces.insert(space);
    window.frame = rectAt(entry, "frame");
    return window;
}

// The facts decoded, before they are checked against each other.
struct DecodedWorld {
    // Displays and applications stay in vectors in file order, so their duplicates are looked for
    // in the check functions. Spaces, processes and windows go into maps, where a failed emplace
    // reveals a duplicate while decoding.
    std::vector<SimDisplay> displays;
    std::map<SpaceID, SimSpace> spaces;
    std::vector<SimApplication> applications;
    std::map<ProcessID, SimProcess> processes;
    std::map<WindowNumber, SimWindow> windows;
    std::vector<WindowNumber> zOrder;
    std::optional<std::uint64_t> frontmostInstance;
    std::optional<DisplayID> activeDisplay;
    Point cursor;
    WindowNumber nextWindowNumber = 0;
    std::uint64_t nextAppInstance = 0;
    ProcessID nextAutomaticPID = 0;
    std::uint64_t nextElementID = 0;
    ProcessStartTime lastIssuedStartTime;
};

// Format and version come first, so a file of another kind is refused for that reason and not for
// some missing field. Nothing here touches the desktop's state; a throw simply discards the partly
// filled world.
DecodedWorld decodeFacts(const Json& root) {
    if (!root.is_object()) refuse("not an object");
    if (!field(root, "format").is_string() || field(root, "format").get<std::string>() != kFormat) refuse("not a simulated world");
    if (integerAt<int>(root, "version") != kVersion) refuse("unknown version");
    DecodedWorld world;
    const Json& counters = objectAt(root, "counters");
    world.nextWindowNumber = integerAt<WindowNumber>(counters, "nextWindowNumber");
    world.nextAppInstance = integerAt<std::uint64_t>(counters, "nextAppInstance");
    world.nextAutomaticPID = integerAt<ProcessID>(counters, "nextAutomaticPID");
    world.nextElementID = integerAt<std::uint64_t>(counters, "nextElementID");
    world.lastIssuedStartTime = startTimeAt(counters, "lastIssuedStartTime");
    for (const Json& entry : arrayAt(root, "displays")) world.displays.push_back(decodeDisplay(entry));
    for (const Json& entry : arrayAt(root, "spaces")) {
        auto space = decodeSpace(entry);
        // The map's key is the record's own id, so key and record cannot disagree. On a repeated
        // id emplace leaves the first record in place and reports false.
        if (!world.spaces.emplace(space.id64, space).second) refuse("two Spaces share an id");
    }
    for (const Json& entry : arrayAt(root, "applications")) world.applications.push_back(decodeApplication(entry));
    for (const Json& entry : arrayAt(root, "processes")) {
        if (!entry.is_object()) refuse("a process is not an object");
        const auto pid = integerAt<ProcessID>(entry, "pid");
        if (pid < 1) refuse("a process id is below 1");
        if (!world.processes.emplace(pid, SimProcess{startTimeAt(entry, "startTime"), booleanAt(entry, "alive")}).second) {
            refuse("two processes share an id");
        }
    }
    for (const Json& entry : arrayAt(root, "windows")) {
        auto window = decodeWindow(entry);
        if (!world.windows.emplace(window.number, window).second) refuse("two windows share a number");
    }
    world.zOrder = integerListAt<WindowNumber>(root, "zOrder");
    world.frontmostInstance = optionalIntegerAt<std::uint64_t>(root, "frontmostInstance");
    world.activeDisplay = optionalIntegerAt<DisplayID>(root, "activeDisplay");
    const Json& cursor = field(root, "cursor");
    if (!cursor.is_array() || cursor.size() != 2) refuse("\"cursor\" is not a point");
    world.cursor = Point{finiteValue(cursor[0], "cursor"), finiteValue(cursor[1], "cursor")};
    return world;
}

// Searches linearly and returns a pointer into the vector, valid until the vector changes.
// Instances are unique once checkApplicationsAndWindows has gone through the applications, so the
// first match is then the only one.
const SimApplication* instanceIn(const DecodedWorld& world, std::uint64_t instance) {
    const auto found = std::ranges::find(world.applications, instance, &SimApplication::instance);
    return found == world.applications.end() ? nullptr : &*found;
}

// No window at all is a valid answer and passes. Otherwise the window must exist and carry the
// same instance; comparing pids would not do, since the instance is what identifies one run of an
// application.
bool windowOf(const DecodedWorld& world, const std::optional<WindowNumber>& number, const SimApplication& app) {
    if (!number) return true;
    const auto found = world.windows.find(*number);
    return found != world.windows.end() && found->second.appInstance == app.instance;
}

// Makes sure that displays and Spaces describe each other exactly: each Space is listed once, by
// the display it names as its own.
void checkDisplaysAndSpaces(const DecodedWorld& world) {
    if (world.displays.empty()) refuse("no display");
    std::set<DisplayID> displayIDs;
    std::set<SpaceID> placedSpaces;
    for (const auto& display : world.displays) {
        if (!displayIDs.insert(display.id).second) refuse("two displays share an id");
        for (const SpaceID space : display.spaces) {
            const auto found = world.spaces.find(space);
            // Both directions are compared. If display 1 lists Space 7 but Space 7 names display
            // 2, the file is refused.
            if (found == world.spaces.end() || found->second.display != display.id) refuse("a display lists a Space it does not hold");
            if (!placedSpaces.insert(space).second) refuse("a Space is listed twice");
        }
        // A current Space of 0 is let through without a look at the list; any other value must be
        // one the display lists.
        if (display.currentSpace != 0 && std::ranges::find(display.spaces, display.currentSpace) == display.spaces.end()) {
            refuse("a display shows a Space it does not hold");
        }
    }
    // Comparing sizes is enough, because every id in placedSpaces was found in the map and went in
    // once. With Spaces 5, 6 and 7 and only 5 and 6 listed, 2 differs from 3 and the file is
    // refused.
    if (placedSpaces.size() != world.spaces.size()) refuse("a Space belongs to no display");
    if (world.activeDisplay && !displayIDs.contains(*world.activeDisplay)) refuse("the active display does not exist");
}

// The applications go first: the window checks look up owners by instance, which relies on
// instances having been found unique.
void checkApplicationsAndWindows(const DecodedWorld& world) {
    std::set<std::uint64_t> instances;
    for (const auto& app : world.applications) {
        // An instance must lie from 1 up to just below the counter. With a counter of 5, instances
        // 1 to 4 pass, and 5 is refused because the counter's own value must still be unused.
        if (app.instance == 0 || app.instance >= world.nextAppInstance || !instances.insert(app.instance).second) {
            refuse("an application's instance is reused or beyond the counter");
        }
        const auto process = world.processes.find(app.pid);
        // The launch date has to match as well as the pid, since a pid alone does not tell two
        // processes apart. This holds for terminated applications too; only the test for a living
        // process is limited to running ones.
        if (process == world.processes.end() || process->second.startTime != app.startTime) refuse("an application has no process");
        if (!app.terminated && !process->second.alive) refuse("a running application's process is gone");
        if (!windowOf(world, app.focusedWindow, app) || !windowOf(world, app.mainWindow, app)) refuse("an application's window is not its own");
    }
    for (const auto& [number, window] : world.windows) {
        const auto* app = instanceIn(world, window.appInstance);
        // The window stores both instance and pid of its owner, and the two must point to the same
        // application record.
        if (app == nullptr || app->pid != window.pid) refuse("a window belongs to no application");
        if (number >= world.nextWindowNumber) refuse("a window's number is beyond the counter");
        for (const SpaceID space : window.spaces) {
            if (!world.spaces.contains(space)) refuse("a window is on a Space that does not exist");
        }
        for (const std::uint64_t element : window.elementIDs) {
            // The same rule as for instances: 0 is no element, and the counter's value and
            // everything above it must be unused.
            if (element == 0 || element >= world.nextElementID) refuse("a window's element is beyond the counter");
        }
    }
    std::set<WindowNumber> ordered;
    for (const WindowNumber number : world.zOrder) {
        // The order may leave out windows, but what it names must exist and appear once.
        if (!world.windows.contains(number) || !ordered.insert(number).second) refuse("the window order names a window twice or one that does not exist");
    }
    if (world.frontmostInstance && instanceIn(world, *world.frontmostInstance) == nullptr) refuse("the frontmost application does not exist");
}

}  // namespace

// Leaves out our own process in four places: applications, processes, windows and window order.
// The four filters must stay in step, because a saved window without its application, or an order
// entry without its window, would make decodeSimWorld refuse the file. The counters are saved
// unreduced: if our own window had number 7 and the counter stands at 8, the file has no window 7
// but still says 8.
std::string encodeSimWorld(const SimDesktopState& state) {
    const auto isOwn = [&](ProcessID pid) { return pid == state.ownPID; };
    // The lists start as explicit arrays because a default Json value is null. An empty list would
    // then be written as null, which arrayAt refuses.
    Json applications = Json::array();
    // Our own application is not saved, so it cannot be the frontmost one.
    bool ownIsFrontmost = false;
    for (const auto& app : state.applications) {
        if (isOwn(app.pid)) {
            // The flag keeps an earlier match, so a further record with our own pid that is not
            // frontmost does not reset it.
            ownIsFrontmost = ownIsFrontmost || state.frontmostInstance == app.instance;
            continue;
        }
        applications.push_back(encodeApplication(app));
    }
    // Encoded from the state itself: a copy of the optional trips g++'s
    // uninitialised-read analysis in optimised builds.
    const Json frontmost = ownIsFrontmost ? Json(nullptr) : encodeOptional(state.frontmostInstance);
    Json processes = Json::array();
    for (const auto& [pid, process] : state.processes) {
        if (!isOwn(pid)) processes.push_back({{"pid", pid}, {"startTime", encodeStartTime(process.startTime)}, {"alive", process.alive}});
    }
    Json windows = Json::array();
    Json zOrder = Json::array();
    for (const auto& [number, window] : state.windows) {
        if (!isOwn(window.pid)) windows.push_back(encodeWindow(window));
    }
    for (const WindowNumber number : state.zOrder) {
        // A number without a window record is dropped as well, since the decoder accepts only
        // numbers it finds among the windows.
        const auto window = state.windows.find(number);
        if (window != state.windows.end() && !isOwn(window->second.pid)) zOrder.push_back(number);
    }
    Json displays = Json::array();
    for (const auto& display : state.displays) displays.push_back(encodeDisplay(display));
    Json spaces = Json::array();
    for (const auto& [id, space] : state.spaces) spaces.push_back(encodeSpace(space));
    const Json root = {
        {"format", kFormat},
        {"version", kVersion},
        {"counters",
         {{"nextWindowNumber", state.nextWindowNumber},
          {"nextAppInstance", state.nextAppInstance},
          {"nextAutomaticPID", state.nextAutomaticPID},
          {"nextElementID", state.nextElementID},
          {"lastIssuedStartTime", encodeStartTime(state.lastIssuedStartTime)}}},
        {"displays", displays},
        {"spaces", spaces},
        {"applications", applications},
        {"processes", processes},
        {"windows", windows},
        {"zOrder", zOrder},
        {"frontmostInstance", frontmost},
        {"activeDisplay", encodeOptional(state.activeDisplay)},
        {"cursor", Json::array({state.cursor.x, state.cursor.y})},
    };
    // The library's default object type sorts its keys, so the same facts give the same text,
    // which the comparison in writeThrough depends on. The text is never empty.
    return root.dump(1) + "\n";
}

// Works in two halves. Everything that can refuse the file comes before the first assignment to
// the state; a new check belongs in that first half, or a refusal would leave the desktop half
// replaced.
void decodeSimWorld(std::string_view bytes, SimDesktopState& state) {
    Json root;
    try {
        root = Json::parse(bytes);
    } catch (const Json::exception& error) {
        refuse(std::string("not JSON (") + error.what() + ")");
    }
    DecodedWorld world;
    try {
        world = decodeFacts(root);
    } catch (const Json::exception& error) {
        refuse(error.what());
    }
    checkDisplaysAndSpaces(world);
    checkApplicationsAndWindows(world);
    // Our own record stays in the process map, so a loaded process with the same pid would
    // overwrite it in the loop below.
    if (world.processes.contains(state.ownPID)) refuse("a process of the world has this process's id");

    state.displays = std::move(world.displays);
    state.spaces = std::move(world.spaces);
    state.activeDisplay = world.activeDisplay;
    state.cursor = world.cursor;
    state.applications = std::move(world.applications);
    // Clears the processes of the previous world but spares our own entry; the loaded ones are
    // then added beside it.
    std::erase_if(state.processes, [&](const auto& entry) { return entry.first != state.ownPID; });
    for (auto& [pid, process] : world.processes) state.processes[pid] = process;
    state.windows = std::move(world.windows);
    state.zOrder = std::move(world.zOrder);
    // This map is not in the file. It is derived from the windows' element lists and must be
    // emptied first, or elements of the previous world would still lead to window numbers.
    state.elementWindows.clear();
    for (const auto& [number, window] : state.windows) {
        for (const std::uint64_t element : window.elementIDs) state.elementWindows[element] = number;
    }
    state.frontmostInstance = world.frontmostInstance;
    state.nextWindowNumber = world.nextWindowNumber;
    state.nextAppInstance = world.nextAppInstance;
    state.nextAutomaticPID = world.nextAutomaticPID;
    state.nextElementID = world.nextElementID;
    // Takes the later of the two dates so that it never moves backwards. If this state has already
    // reached 200 s and the file says 150 s, it stays at 200 s. The other counters are simply
    // taken from the file.
    state.lastIssuedStartTime = std::max(state.lastIssuedStartTime, world.lastIssuedStartTime);
}

// Returns the raw text without judging its content. An empty file gives an empty text, which
// decodeSimWorld then refuses as not being JSON.
std::optional<std::string> SimWorldFile::read() const {
    std::error_code error;
    const auto status = std::filesystem::status(file_, error);
    // Tested before the error code, because a missing file may set that too, and here it means
    // that there is no world yet, not a failure.
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (error || status.type() != std::filesystem::file_type::regular) refuse(file_.string() + " is not a readable file");
    const auto size = std::filesystem::file_size(file_, error);
    if (error || size > kLargestFile) refuse(file_.string() + " is larger than any world");
    std::ifstream stream(file_, std::ios::binary);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    // A file that could not be opened leaves the stream in a failed state, which shows up here.
    if (!stream) refuse("could not read " + file_.string());
    return std::move(buffer).str();
}

// The file is replaced whole through a rename, so a process killed at any
// moment leaves the world before or after a change, never a part of one. It
// is not synced: what it survives is a killed process, not a power cut.
void SimWorldFile::writeThrough(const SimDesktopState& state) {
    std::string bytes = encodeSimWorld(state);
    // Holds what this object last wrote, not what read returned. It starts empty, so the first
    // call always writes, even if the file already has the same text.
    if (bytes == written_) return;
    // Lies beside the target, in the same directory, because rename replaces a file in one step
    // only within one file system.
    const auto temporary = std::filesystem::path(file_.string() + ".tmp");
    // Truncating clears what a killed process may have left under this name. The mode lets only
    // the owner read and write a newly created file.
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) refuse("could not create " + temporary.string() + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than offered. If 4,096 of 10,000 are accepted, the next
        // round starts at offset 4,096 with 5,904 left. An interrupted call wrote nothing and is
        // repeated from the same offset.
        const auto result = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (result < 0 && errno == EINTR) continue;
        if (result < 0) {
            // Saved before the close, which may set errno itself and so hide the reason for the
            // failed write.
            const int error = errno;
            ::close(descriptor);
            refuse("could not write " + temporary.string() + ": " + std::strerror(error));
        }
        done += static_cast<std::size_t>(result);
    }
    // The order matters: close can still report a failed write, and in that case the rename is
    // skipped and the old file stays in place.
    if (::close(descriptor) != 0 || ::rename(temporary.c_str(), file_.c_str()) != 0) {
        refuse("could not replace " + file_.string() + ": " + std::strerror(errno));
    }
    // Set only after the rename has succeeded. After a failure the old text remains here, so the
    // next call with the same world tries again instead of taking it as written.
    written_ = std::move(bytes);
}

}  // namespace corvane
