// Writes the seed corpus of every fuzz target into the folder given (the
// repository's Fuzz/corpus): the files the stores write themselves, the
// older shapes and damaged files the tests use, the automation records of
// the tests, and the window server, Space framework and Accessibility
// answers of the simulated desktop and of the tests, malformed ones
// included. Run again after a format changes; the output is committed.

#include "CorvaneCore/commands/HotKeyStore.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/workspace/AutomaticDecision.hpp"
#include "CorvaneCore/workspace/AutomaticEffectRecord.hpp"
#include "CorvaneCore/workspace/AutomaticProposalAssemblyContext.hpp"
#include "CorvaneCore/workspace/AutomaticReplayModel.hpp"
#include "CorvaneCore/workspace/AutomationTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceTraceReplay.hpp"
#include "CorvaneCore/workspace/WorkspaceTraceStore.hpp"
#include "CorvanePlatform/SpaceFramework.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/linux/JsonFileUserDefaults.hpp"
#include "Support/FuzzEnvironment.hpp"
#include "Support/PlistBytes.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/automatic/FakeAutomaticProposalAssembler.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// Drives the real stores, the simulated desktop and the record types to get well-formed output,
// then derives older, cut and malformed variants from it, and writes each result as one seed in
// the layout its fuzz target reads. The file-backed writers share one scratch environment: they
// empty its folder, save through a store, read the text back and put seeds into a folder named
// after the target. Seeds with several parts are joined by zero bytes, since the targets split
// their input there. Binary answers go through PlistByteWriter, whose calls must follow the order
// of the target's reads. The trace has to be recorded before the automation seeds, because one of
// those is a replay of it.
class SeedFolder {
public:
    // Deletes the target's folder before creating it again, so a seed that was renamed or dropped
    // here does not linger from an earlier run. For the same reason a target needs a single
    // SeedFolder per run: a second one for the same name would erase what the first wrote.
    SeedFolder(const std::filesystem::path& corpus, const std::string& target) : folder_(corpus / target) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }

    // Writes exactly the given bytes. Binary mode matters because a seed can contain zero bytes
    // and packed numbers, and truncation makes a repeated name replace the earlier seed instead of
    // adding to it.
    void write(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The text may hold zero bytes in its middle. Joined seeds and the automation record number
    // depend on them arriving in the file, so the length must come from the string and not from a
    // terminator.
    void write(const std::string& name, const std::string& text) const { write(name, bytesOf(text)); }
    // A damaged file and its backup, as the two-file targets read them.
    void writePair(const std::string& name, const std::string& first, const std::string& second) const { write(name, first + '\0' + second); }

private:
    std::filesystem::path folder_;
};

// Takes the seed from disk and not from the store's memory, so it has the exact form the store
// writes. The store must have finished saving before this is called.
std::string seedFileText(const std::filesystem::path& path) { return testing::readFile(path); }

// The two keys cover both ways of naming a Desktop: by uuid on any display, and by numeric id on
// one named display. The second also fits the Desktop with id 12, no uuid and display D1 that the
// Desktop profile target sets up.
const std::string kSeedDesktopA = "display:any|space-uuid:AAAA";
const std::string kSeedDesktopB = "display:D1|space-id:12";

// Builds a set of two layers. The main layer's id is derived from the key and repeated as the last
// field of the set, so both uses share one value. The areas of each layer fill the width without a
// gap: the second layer has widths 0.3, 0.4 and 0.3, so its areas start at 0, 0.3 and 0.7. That
// layer names no preset, while the first names "split-50-50", which covers the optional field both
// ways.
DesktopLayerSet seedLayerSet(const std::string& key) {
    const DesktopWorkAreaConfiguration halves{1, {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}, "split-50-50"};
    const DesktopWorkAreaConfiguration thirds{2, {{1, 0, 0, 0.3, 1}, {2, 0.3, 0, 0.4, 1}, {3, 0.7, 0, 0.3, 1}}, std::nullopt};
    const Uuid mainID = DesktopLayer::mainLayerID(key);
    return {{{mainID, "Main", true, halves}, {testing::uuidNumber(9), "Work", false, thirds}}, mainID};
}

void writeLayoutSeeds(const std::filesystem::path& corpus, fuzzing::FuzzEnvironment& environment) {
    // The folder is shared with the other writers, so it is emptied first; otherwise the store
    // could open files left by an earlier one.
    environment.emptyFolder();
    const auto path = environment.folder() / "layouts.json";
    LayoutStore store(path, environment.log());
    // The layout is saved before it is made the default, so the default names a layout the store
    // already holds.
    store.save({"columns", "Columns", 1, {{1, 0, 0, 0.4, 1}, {2, 0.4, 0, 0.6, 1}}});
    store.setDefaultLayoutID("columns");
    const std::string current = seedFileText(path);
    // Copies the list out of the parsed document, which is gone at the end of the statement. The
    // store has to keep writing it under "layouts": indexing a mutable json value by an absent key
    // yields null and reports no error, so a renamed field would turn the derived seeds into null.
    nlohmann::json legacy = nlohmann::json::parse(current)["layouts"];

    const SeedFolder seeds(corpus, "layout_store");
    seeds.write("current", current);
    seeds.write("legacy-list", legacy.dump());
    // Half of a JSON object lacks its closing brace and cannot parse, so the store is led to the
    // intact backup that follows the zero byte.
    seeds.writePair("truncated-with-backup", current.substr(0, current.size() / 2), current);
    // The same list under a different version number, so the contents are sound and the version is
    // what the store has to judge.
    seeds.write("schema-2", nlohmann::json{{"schemaVersion", 2}, {"layouts", legacy}}.dump());
}

void writeSpaceLayoutSeeds(const std::filesystem::path& corpus, fuzzing::FuzzEnvironment& environment) {
    environment.emptyFolder();
    const auto path = environment.folder() / "space-layouts.json";
    SpaceLayoutStore store(path, environment.log());
    // Desktop A gets the full set of two layers, while B gets a set wrapped around a single
    // configuration, the halves of the first layer. The file therefore holds both a key by uuid
    // and a key by id, with sets of different origin.
    store.setLayers(seedLayerSet(kSeedDesktopA), kSeedDesktopA);
    store.setLayers(SpaceLayoutStore::wrappedLayerSet(kSeedDesktopB, seedLayerSet(kSeedDesktopB).layers.front().configuration), kSeedDesktopB);
    const std::string current = seedFileText(path);

    const SeedFolder seeds(corpus, "space_layout_store");
    seeds.write("current", current);
    // An object that maps keys straight to layout ids, with no envelope. Its first key names a
    // concrete display where the current key says "any", and "gone" is an id that no seed here
    // saves a layout under. nlohmann makes an object of this brace list because each element is a
    // pair that starts with a string.
    seeds.write("legacy-bare-map", nlohmann::json{{"display:37D8832A|space-uuid:AAAA", "split-50-50"}, {kSeedDesktopB, "gone"}}.dump());
    seeds.write("legacy-envelope",
                nlohmann::json{{"schemaVersion", 1}, {"layoutIDsByNativeSpaceID", {{kSeedDesktopA, "split-50-50"}, {kSeedDesktopB, "gone"}}}}.dump());
    seeds.writePair("truncated-with-backup", current.substr(0, current.size() / 3), current);
}

void writeDesktopManagementSeeds(const std::filesystem::path& corpus, fuzzing::FuzzEnvironment& environment) {
    environment.emptyFolder();
    const auto path = environment.folder() / "desktop-management.json";
    DesktopManagementStore store(path, environment.logger("desktop"));
    // The unmanaged and the pending Desktop are different keys on purpose: the target requires a
    // pending key to be in managed mode, so this file is consistent as written.
    store.setMode(DesktopManagementMode::unmanaged, kSeedDesktopA);
    store.markPendingReconciliation("display:any|space-uuid:BBBB");
    const std::string current = seedFileText(path);

    const SeedFolder seeds(corpus, "desktop_management_store");
    seeds.write("current", current);
    seeds.writePair("not-json-with-backup", "not json", current);
    // Contradicts that rule by listing one Desktop both as unmanaged and as pending. The store has
    // to settle the conflict while opening, as the target then checks that a key still pending is
    // managed.
    seeds.write("pending-unmanaged",
                nlohmann::json{{"schemaVersion", 1},
                               {"managementByNativeSpaceID", {{kSeedDesktopA, "unmanaged"}}},
                               {"pendingReconciliationNativeSpaceIDs", {kSeedDesktopA}}}
                    .dump());
}

void writeDesktopProfileSeeds(const std::filesystem::path& corpus, fuzzing::FuzzEnvironment& environment) {
    environment.emptyFolder();
    LayoutStore layouts(environment.folder() / "layouts.json", environment.log());
    // Only the default is set and no custom layout is saved, so the profiles start from a built-in
    // layout.
    layouts.setDefaultLayoutID("split-50-50");
    SpaceLayoutStore spaceLayouts(environment.folder() / "space-layouts.json", environment.log());
    // The uuid U1 belongs to the first Desktop the target creates, so this saved set is really
    // looked up. If the target's Desktops change, the keys in this function must change with them.
    spaceLayouts.setLayers(seedLayerSet("display:any|space-uuid:U1"), "display:any|space-uuid:U1");
    const std::string layoutsText = seedFileText(environment.folder() / "layouts.json");
    const std::string spaceLayoutsText = seedFileText(environment.folder() / "space-layouts.json");

    const SeedFolder seeds(corpus, "desktop_profile_store");
    seeds.writePair("saved-layers", layoutsText, spaceLayoutsText);
    // The same two Desktops reached in other ways: "11" is the bare numeric id of the first one,
    // and the second key gives the display and id of the one without a uuid.
    seeds.writePair("legacy-numeric-key", layoutsText, nlohmann::json{{"11", "split-30-70"}, {kSeedDesktopB, "split-50-50"}}.dump());
    // The empty second part makes the per-Desktop file empty, so the profiles have only the
    // default layout to go by.
    seeds.writePair("nothing-saved", layoutsText, "");
}

// Four parts split at zero bytes: the command file, its backup, the layout
// file and its backup.
std::string hotKeySeed(const std::string& commands, const std::string& commandsBackup, const std::string& layouts,
                       const std::string& layoutsBackup) {
    // The zero bytes are appended as characters, since a string literal would end at them. The
    // target cuts at the first three and leaves the rest to the fourth part, so empty parts keep
    // their place: "a", "", "b", "" becomes a, zero, zero, b, zero. The parts must hold no zero
    // byte themselves, which dumped JSON does not, because it escapes control characters.
    return commands + '\0' + commandsBackup + '\0' + layouts + '\0' + layoutsBackup;
}

void writeHotKeySeeds(const std::filesystem::path& corpus, fuzzing::FuzzEnvironment& environment) {
    environment.emptyFolder();
    DeterministicRuntime runtime;
    HotKeyStore commands(runtime, SettingsFile(environment.logger("hotkeys")), environment.folder() / "hotkeys.json");
    // Two bound commands and a different one disabled, so both collections are filled. The second
    // binding leaves its last field out to cover the optional case.
    commands.save({{HotKeyCommand::focusWorkAreaLeft, HotKeyBinding{4, 0x800, "Option+H", "H"}},
                   {HotKeyCommand::showCommandPalette, HotKeyBinding{35, 0x900, "Command+Option+P", std::nullopt}}},
                  {HotKeyCommand::focusWorkAreaRight});
    LayoutHotKeyStore layouts(runtime, SettingsFile(environment.logger("hotkeys")), environment.folder() / "layout-hotkeys.json");
    // Replaces the whole value through the file, as the layout store gets its bindings and its
    // second collection in one step here.
    layouts.file().replace({{{"split-50-50", HotKeyBinding{18, 0x1100, "Control+Option+1", "1"}}}, {"full"}});
    const std::string currentCommands = seedFileText(commands.file().fileURL());
    const std::string currentLayouts = seedFileText(layouts.file().fileURL());
    // Strips the envelope and the settings around it down to the bare map of bindings, from which
    // the older shapes below are built.
    const nlohmann::json commandBindings = nlohmann::json::parse(currentCommands)["value"]["bindings"];
    const nlohmann::json layoutBindings = nlohmann::json::parse(currentLayouts)["value"]["bindings"];

    const SeedFolder seeds(corpus, "hot_key_file");
    // One seed feeds both stores. The target checks them one after the other and goes on to the
    // layout file even if the command store could not recover, so each half is exercised whatever
    // the other holds.
    seeds.write("current", hotKeySeed(currentCommands, "", currentLayouts, ""));
    seeds.write("legacy-bare-maps", hotKeySeed(commandBindings.dump(), "", layoutBindings.dump(), ""));
    seeds.write("legacy-bare-settings",
                hotKeySeed(nlohmann::json::parse(currentCommands)["value"].dump(), "", nlohmann::json::parse(currentLayouts)["value"].dump(), ""));
    // Version 0 with the bare map as its value, a shape between the map alone and the current
    // envelope. The three empty parts leave the layout store with an empty file and an empty
    // backup.
    seeds.write("legacy-envelope-of-bare-map", hotKeySeed(nlohmann::json{{"schemaVersion", 0}, {"value", commandBindings}}.dump(), "", "", ""));
    seeds.write("truncated-with-backups", hotKeySeed(currentCommands.substr(0, currentCommands.size() / 2), currentCommands,
                                                     currentLayouts.substr(0, currentLayouts.size() / 2), currentLayouts));
    // Both stores have to look past their first file here, for different reasons: the command file
    // claims version 2 and the layout file is not JSON. Each backup is the bare map, so recovery
    // and reading an older shape happen in the same opening.
    seeds.write("newer-schema-with-legacy-backup",
                hotKeySeed(nlohmann::json{{"schemaVersion", 2}, {"value", nlohmann::json::parse(currentCommands)["value"]}}.dump(),
                           commandBindings.dump(), "not json", layoutBindings.dump()));
}

void writeUserDefaultsSeeds(const std::filesystem::path& corpus, fuzzing::FuzzEnvironment& environment) {
    environment.emptyFolder();
    const auto path = environment.folder() / "defaults.json";
    JsonFileUserDefaults defaults(path, environment.logger("defaults"));
    // One value of each kind follows: boolean, fraction, integer, text, bytes, array and
    // dictionary, so a single seed passes through the different branches of reading and writing.
    defaults.setValue("launchAtLogin", true);
    defaults.setValue("overlayOpacity", 0.85);
    defaults.setValue("revision", std::int64_t{42});
    defaults.setValue("lastExport", std::string("2026-01-02T03:04:05Z"));
    // The bytes 250 and 255 never occur in valid UTF-8, so this value cannot be stored as plain
    // JSON text and needs its own encoding.
    defaults.setValue("bookmark", DefaultsData{0, 1, 2, 250, 255});
    defaults.setValue("recent", DefaultsArray{DefaultsValue(std::string("a")), DefaultsValue(1)});
    // A real dictionary that happens to use "$data", the key that marks encoded bytes in the file.
    // It has to come back as a dictionary and not as data, which is the case most easily broken by
    // a change to the format.
    defaults.setValue("window", DefaultsDictionary{{"$data", DefaultsValue(std::string("not data"))}, {"width", DefaultsValue(640.5)}});

    const SeedFolder seeds(corpus, "user_defaults_file");
    seeds.write("written", seedFileText(path));
    // Padded base64 comes in groups of four characters and this text has five, so it is
    // recognisable as data but cannot be decoded as such.
    seeds.write("bad-base64", R"({"bookmark": {"$data": "AAE=="}})");
    seeds.write("not-an-object", "[1, 2, 3]");
}

WindowRule seedWindowRule(std::uint8_t number, std::string title, WindowRule::TitleMatch match) {
    Uuid::Bytes bytes{};
    // The high half of byte 6 is a UUID's version, set to 4 here, and the last byte tells the
    // rules apart. Fixed ids also keep the committed seeds from changing at every run, as random
    // ones would.
    bytes[6] = 0x40;
    bytes[15] = number;
    WindowRule rule;
    rule.id = Uuid(bytes);
    rule.name = "Rule " + std::to_string(number);
    rule.bundleIdentifier = "com.example.mail";
    rule.applicationName = "Mail";
    rule.title = std::move(title);
    rule.titleMatch = match;
    return rule;
}

void writeWindowRuleSeeds(const std::filesystem::path& corpus, fuzzing::FuzzEnvironment& environment) {
    environment.emptyFolder();
    const auto path = environment.folder() / "window-rules.json";
    DeterministicRuntime runtime;
    WindowRuleFileStore store(runtime, environment.logger("rules"), nullptr, path);
    // Extends the common rule with an action, a Desktop and a placement, so the optional fields
    // are present in one rule and absent in the others.
    WindowRule placed = seedWindowRule(3, "Draft", WindowRule::TitleMatch::contains);
    placed.action = WindowRule::Action::placeInWorkArea;
    placed.desktopID = kSeedDesktopA;
    placed.desktopName = "Desktop 1";
    placed.placement = WindowRulePlacement{2, {{{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}}, Uuid(Uuid::Bytes{0, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 9}), "Work"};
    // A pattern that matches titles such as "Inbox — 12 unread". Its dash is not ASCII, so the
    // file also carries text of several bytes per character.
    WindowRule expression = seedWindowRule(2, "(Inbox|Sent) — [0-9]+ unread", WindowRule::TitleMatch::regex);
    expression.matchCase = true;
    // The rules are numbered 1, 3, 2 in the list, so their order differs from the order of their
    // ids and sorting by id would be noticeable.
    store.replaceAll({seedWindowRule(1, "Inbox*", WindowRule::TitleMatch::wildcard), placed, expression}, false, std::vector<WindowRule>{});
    const std::string current = seedFileText(path);

    const SeedFolder seeds(corpus, "window_rules");
    seeds.write("written", current);
    seeds.writePair("truncated-with-backup", current.substr(0, current.size() / 2), current);
    seeds.write("empty-lists", R"({"schemaVersion": 1, "rules": []})");
    seeds.write("bad-expression", nlohmann::json{{"schemaVersion", 1}, {"rules", nlohmann::json::array({nlohmann::json::parse(current)["rules"][1]})}}.dump());
}

void writeExcludedAppSeeds(const std::filesystem::path& corpus, fuzzing::FuzzEnvironment& environment) {
    environment.emptyFolder();
    const auto path = environment.folder() / "excluded-apps.json";
    DeterministicRuntime runtime;
    UserAppExclusionFileStore store(runtime, environment.logger("desktop"), nullptr, nullptr, path);
    // One application has a path and the other has none, so the optional field is covered both
    // ways.
    store.replaceAll({{"com.example.mail", "Mail", "/Applications/Mail.app"}, {"com.example.editor", "Editor", std::nullopt}});
    const std::string current = seedFileText(path);

    const SeedFolder seeds(corpus, "excluded_apps_file");
    seeds.write("written", current);
    seeds.write("legacy-list", nlohmann::json::parse(current)["exclusions"].dump());
    seeds.writePair("truncated-with-backup", current.substr(0, current.size() / 2), current);
    // The empty list is spelled out as an array because nlohmann does not read an empty brace list
    // as one.
    seeds.write("schema-2", nlohmann::json{{"schemaVersion", 2}, {"exclusions", nlohmann::json::array()}}.dump());
}

// The last field is derived: it is true just for stack index 0. Of the windows 12 and 13 below,
// which share a work area at indexes 0 and 1, the first gets true and the second false. Callers
// should therefore give index 0 to one window per work area.
SavedWindowPlacement seedPlacement(std::int32_t pid, double launchDate, std::int64_t windowID, std::int64_t workAreaID, std::int64_t stackIndex) {
    return {{{pid, Date::fromSecondsSince1970(launchDate)}, windowID}, workAreaID, stackIndex, stackIndex == 0};
}

void writeWindowPlacementSeeds(const std::filesystem::path& corpus, fuzzing::FuzzEnvironment& environment) {
    environment.emptyFolder();
    DeterministicRuntime runtime;
    const auto path = environment.folder() / WindowPlacementStore::kFileName;
    const auto store = std::make_shared<WindowPlacementStore>(runtime, environment.log(), nullptr, path);
    const Uuid mainID = DesktopLayer::mainLayerID(kSeedDesktopA);
    // The save must be synchronous, since the file is read back right after it. The data has a
    // Desktop with two layers and one with a single layer, and process 800 owns windows on both.
    // The launch times end in .25 and .5, fractions a binary double holds exactly, so they can be
    // compared after a round trip.
    store->saveSynchronously(
        {{{kSeedDesktopA,
           {{{mainID, true, 1, {seedPlacement(700, 1'700'000'000.25, 12, 1, 0), seedPlacement(700, 1'700'000'000.25, 13, 1, 1)}},
             {testing::uuidNumber(9), false, 3, {seedPlacement(800, 1'700'000'100.5, 21, 3, 0)}}}}},
          {kSeedDesktopB, {{{DesktopLayer::mainLayerID(kSeedDesktopB), true, 2, {seedPlacement(800, 1'700'000'100.5, 22, 2, 0)}}}}}},
         {kSeedDesktopA, kSeedDesktopB}});
    const std::string current = seedFileText(path);
    nlohmann::json layerless = nlohmann::json::parse(current);
    layerless["schemaVersion"] = 1;
    // Turns the current form into one without layers by putting the first layer in place of its
    // Desktop. The assignment is sound although the source lies inside the target, because
    // nlohmann copies the value before it replaces the old one. The two fields can be erased only
    // afterwards, as they belong to the layer. Window 21, in the second layer of Desktop A, drops
    // out.
    for (auto& [key, desktop] : layerless["desktopsByNativeSpaceID"].items()) {
        desktop = desktop["layers"][0];
        desktop.erase("layerID");
        desktop.erase("isMain");
    }

    const SeedFolder seeds(corpus, "window_placements_file");
    seeds.write("written", current);
    seeds.write("layerless", layerless.dump());
    seeds.write("truncated", current.substr(0, current.size() / 2));
    seeds.write("schema-3", R"({"desktopsByNativeSpaceID":{},"schemaVersion":3})");
}

AutomaticProposalAssemblyContext seedContext() {
    AutomaticProposalAssemblyContext context;
    context.state.profileID = testing::kProfile;
    // Two halves of a 1440 by 900 display below a strip of 25: 720 + 720 gives the width and 25 +
    // 875 the height. The window key 412, 9031 is the one the automation mutations use, and its
    // tracking id is the same as theirs, so the records refer to one window.
    context.state.workAreaFrames = {{1, Rect(0, 25, 720, 875)}, {2, Rect(720, 25, 720, 875)}};
    context.trackingIDByWindowKey = {{AutomaticWindowKey{412, 9031}, testing::uuidNumber(1)}};
    return context;
}

void writeAutomationSeeds(const std::filesystem::path& corpus, const WorkspaceTrace& trace) {
    // Must stay equal to the tracking id in seedContext for the retirement to concern the window
    // known there.
    const Uuid tracked = testing::uuidNumber(1);
    const AutomaticUpdateProposal proposal{5,
                                           testing::kProfile,
                                           {AutomaticMutation::place(412, 9031, testing::kProfile, 2),
                                            AutomaticMutation::writeFrame(412, 9031, Rect(0, 25, 800, 600)),
                                            AutomaticMutation::retire(412, 9031, testing::sampleAuthorization(tracked)),
                                            AutomaticMutation::setPending(412, 9031, PendingReason::spaceOwnership, 0)},
                                           std::nullopt};
    // The frame is the one the proposal writes, and the text in decision.frameWrites below spells
    // it out again, so the three have to change together.
    const AutomaticEffectRecord effect{AutomaticMutation::writeFrame(412, 9031, Rect(0, 25, 800, 600)), AutomaticEffectRecord::Outcome::failed,
                                       3, 4, std::string("cannotComplete")};
    AutomaticDecision decision;
    // The event number matches the proposal's 5, and the proposal's mutations are all listed as
    // committed although the frame write has a failed effect, so the record shows a commit and a
    // failure side by side.
    decision.eventID = 5;
    decision.geometryAuthority = "authoritative";
    decision.proposal = proposal;
    decision.committedMutations = proposal.mutations;
    decision.effects = {effect};
    decision.outcome = "committed";
    decision.frameWrites = {"failed:[[0, 25], [800, 600]]"};
    const auto context = seedContext();

    const SeedFolder seeds(corpus, "automation_records");
    // The first byte picks the record, in the order the target lists them.
    const auto write = [&](const std::string& name, std::uint8_t record, const nlohmann::json& json) {
        // The number is put in front as a raw byte, not as a digit. It needs the constructor with
        // a count, because record 0 is a zero byte and a literal holding it would be taken as
        // empty text.
        seeds.write(name, std::string(1, static_cast<char>(record)) + json.dump());
    };
    // The numbers must match the target's list, since nothing in the seed itself names its type.
    // Records 2 and 4 get no seed here.
    write("mutation", 0, AutomaticMutation::retireTracked(testing::sampleAuthorization(tracked)).toJSON());
    write("proposal", 1, proposal.toJSON());
    write("decision", 3, decision.toJSON());
    write("observation", 5, testing::passingObservation(5).toJSON());
    write("placement", 6, WindowPlacement::assigned(testing::kProfile, 2).toJSON());
    write("context", 7, context.toJSON());
    write("replay-model", 8, AutomaticReplayModel::fromContext(context).toJSON());
    const FakeAutomaticProposalAssembler assembler;
    const auto results = WorkspaceTraceReplay(assembler).replayTrace(trace);
    // The replay may give no result, and front() on an empty vector is undefined, so the seed is
    // left out in that case.
    if (!results.empty()) write("replay-result", 9, results.front().toJSON());
}

// Also answers the trace, whose replay gives the automation records their
// replay-result seed.
void writeTraceSeeds(const std::filesystem::path& corpus, WorkspaceTraceStore& store) {
    // The first update carries a context and a single placement. Its number, 5, is also the
    // observation's.
    const AutomaticUpdateProposal placed{5, testing::kProfile, {AutomaticMutation::place(412, 9031, testing::kProfile, 1)}, std::nullopt};
    store.record(testing::passingObservation(5), placed, seedContext());
    // The second update is the counterpart: no context, and nine frame writes for the processes
    // 400 to 408, so the trace also has an entry with a longer list.
    AutomaticUpdateProposal writes{6, testing::kProfile, {}, std::nullopt};
    for (int index = 0; index < 9; ++index) writes.mutations.push_back(AutomaticMutation::writeFrame(400 + index, 1, Rect(0, 25, 100, 100)));
    store.record(testing::passingObservation(6), writes, std::nullopt);

    const SeedFolder seeds(corpus, "trace_replay");
    seeds.write("two-updates", store.data());
}

// A window-list answer: a present-answer byte, then the value.
Bytes seedWindowListBytes(const PlistValue& answer) {
    fuzzing::PlistByteWriter writer;
    writer.byte(1);
    writer.value(answer);
    return writer.bytes();
}

// Leaves the uuid entry out when the text is empty, so the decoder meets an absent key and not an
// empty value. Both id entries get the same number.
PlistValue seedSpace(std::uint64_t id64, const std::string& uuid, std::uint64_t type = kSpaceTypeDesktop) {
    PlistMap entries{{"id64", id64}, {"ManagedSpaceID", id64}, {"type", type}};
    if (!uuid.empty()) entries.emplace("uuid", uuid);
    return PlistValue(std::move(entries));
}

// The current Space is passed as a complete entry of its own and is not looked up in the list, so
// the caller has to keep the two in agreement.
PlistValue seedDisplay(const std::string& identifier, const PlistValue& current, PlistList spaces) {
    return PlistValue::map({{"Display Identifier", identifier}, {"Current Space", current}, {"Spaces", PlistValue(std::move(spaces))}});
}

void writeSpaceAndWindowListSeeds(const std::filesystem::path& corpus) {
    DeterministicRuntime runtime;
    SimDesktopBuilder desktop(runtime);
    // The second display begins at x 1440, where the first ends, so the window placed at x 1500
    // lies on the second one.
    desktop.display({0, 0, 1440, 900}, 2).display({1440, 0, 1920, 1080}, 1);
    desktop.app("Editor").window("Notes").window("Plans", Rect(1500, 40, 600, 400)).app("Browser").window("Start").frontmost("Editor");
    const auto services = desktop.services();
    const auto image = services.spaceFramework->openFramework(kSpaceFrameworkPath);
    // The connection comes first because both following calls need it. The functions are
    // dereferenced unchecked, as the simulated framework is expected to offer them.
    const auto connection = (*image->mainConnectionID())();
    const auto simDisplays = (*image->copyManagedDisplaySpaces())(connection);
    const auto simActive = (*image->copyActiveMenuBarDisplayIdentifier())(connection);

    const SeedFolder spaces(corpus, "managed_display_spaces");
    const auto writeSpaces = [&](const std::string& name, const std::optional<std::string>& active, std::optional<std::uint64_t> space,
                                 const PlistList& displays) {
        fuzzing::PlistByteWriter writer;
        // The presence byte tells the target which optional parts follow: 1 for the active
        // display, 2 for the active Space, 3 for both and 0 for neither. Text, eight-byte number
        // and list must then come in that order, or the target reads one part as another.
        writer.byte(static_cast<std::uint8_t>((active ? 1 : 0) | (space ? 2 : 0)));
        if (active) writer.text(*active);
        if (space) writer.word(*space, 8);
        writer.list(displays);
        spaces.write(name, writer.bytes());
    };
    // Without a list there is nothing to encode, and the seed is skipped.
    if (simDisplays && simDisplays->listValue()) {
        const auto active = simActive ? simActive->stringValue() : std::nullopt;
        writeSpaces("simulated-desktop", active, std::nullopt, *simDisplays->listValue());
    }
    // Five of the seven Spaces have the Desktop type. The full-screen Space and the one of type 7
    // stand between Desktops, and a text stands between the displays, so the decoder has to pass
    // over entries in the middle and still number the rest upwards.
    const PlistList twoDisplays{
        seedDisplay("MAIN", seedSpace(2, "U2"),
                    {seedSpace(1, "U1"), seedSpace(2, "U2"), seedSpace(30, "FS", kSpaceTypeFullScreen), seedSpace(3, "U3")}),
        "not a display",
        seedDisplay("SIDE", seedSpace(5, ""), {seedSpace(4, "U4"), seedSpace(70, "O7", 7), seedSpace(5, "")}),
    };
    // The active display differs in case from "SIDE", and the active Space 70 is in that display's
    // list but is not its current Space, which is 5.
    writeSpaces("two-displays-one-malformed", std::string("side"), std::uint64_t{70}, twoDisplays);
    // The first Space has no uuid, and the second gives its id as text and a negative type, so the
    // decoder meets entries of the wrong kind as well as missing ones.
    writeSpaces("original-desktop-without-uuid", std::nullopt, std::nullopt,
                {seedDisplay("MAIN", seedSpace(1, ""), {seedSpace(1, ""), PlistValue::map({{"id64", "12"}, {"type", -1}})})});

    const SeedFolder rows(corpus, "window_list_rows");
    const auto simRows = services.windowServer->copyWindowList(window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements);
    // The first byte says whether there is an answer at all.
    if (simRows) rows.write("simulated-desktop", seedWindowListBytes(*simRows));
    namespace key = window_list_key;
    // The first row has the required numbers but a number as its owner name, a text as its width
    // and no height. The second is not a map, and the third has no bounds and gives its window
    // number as a fraction type.
    const PlistValue malformed = PlistValue::list({
        PlistValue::map({{std::string(key::kNumber), 12},
                         {std::string(key::kOwnerPID), std::uint64_t{701}},
                         {std::string(key::kLayer), 25},
                         {std::string(key::kOwnerName), 5},
                         {std::string(key::kBounds), PlistValue::map({{"X", -3.7}, {"Y", 10.9}, {"Width", "wide"}})}}),
        "not a row",
        PlistValue::map({{std::string(key::kNumber), 13.0}, {std::string(key::kOwnerPID), 700}, {std::string(key::kLayer), 0}}),
    });
    rows.write("malformed-rows", seedWindowListBytes(malformed));
    rows.write("not-a-list", seedWindowListBytes(PlistValue("not a list")));

    const SeedFolder accessibility(corpus, "accessibility_values");
    const auto writeAnswers = [&](const std::string& name, const std::vector<std::optional<PlistValue>>& singles, std::uint8_t batchShape,
                                  const PlistList& batch) {
        fuzzing::PlistByteWriter writer;
        // Each single answer is a 1 followed by its value, or a 0 followed by an error code in
        // four bytes. Accessibility error codes are negative, and the cast to unsigned keeps their
        // bit pattern.
        for (const auto& single : singles) {
            if (single) {
                writer.byte(1);
                writer.value(*single);
            } else {
                writer.byte(0);
                writer.word(static_cast<std::uint32_t>(code(AXError::cannotComplete)), 4);
            }
        }
        // The shape decides what follows it: a remainder of 3 by four adds an error code, and a
        // clear bit 4 adds the list. Shape 0 thus writes the list alone, and shape 3 writes the
        // code and then the list, empty in the call below.
        writer.byte(batchShape);
        if (batchShape % 4 == 3) writer.word(static_cast<std::uint32_t>(code(AXError::illegalArgument)), 4);
        if ((batchShape & 4) == 0) writer.list(batch);
        accessibility.write(name, writer.bytes());
    };
    const std::vector<std::optional<PlistValue>> wellFormed{PlistValue(Point{100, 25}), PlistValue(Size{800, 600}), PlistValue(false),
                                                            PlistValue(9031), PlistValue(0.0)};
    writeAnswers("batch-answers", wellFormed, 0, {Point{100, 25}, Size{800, 600}});
    writeAnswers("batch-refused", wellFormed, 3, {});
    // Each of the five answers departs from the well-formed one in its place: a size for a point,
    // an error for a size, a number for a boolean, 1e300 for a window number, which no 64-bit
    // integer can hold, and text for a number. The batch has one entry where the good one has two,
    // and that entry is an error.
    writeAnswers("batch-truncated-and-odd-singles",
                 {PlistValue(Size{1, 1}), std::nullopt, PlistValue(2.0), PlistValue(1e300), PlistValue("7")}, 0,
                 {PlistValue(AXError::cannotComplete)});
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one folder is required. This is checked before any writer runs, since the writers
    // delete the target folders beneath it.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    fuzzing::FuzzEnvironment environment;
    writeLayoutSeeds(corpus, environment);
    writeSpaceLayoutSeeds(corpus, environment);
    writeDesktopManagementSeeds(corpus, environment);
    writeDesktopProfileSeeds(corpus, environment);
    writeHotKeySeeds(corpus, environment);
    writeUserDefaultsSeeds(corpus, environment);
    writeWindowRuleSeeds(corpus, environment);
    writeExcludedAppSeeds(corpus, environment);
    writeWindowPlacementSeeds(corpus, environment);
    // Filled by the trace writer and then read by the automation writer, so these two calls cannot
    // be swapped: an empty trace would leave nothing to replay.
    WorkspaceTraceStore traces;
    writeTraceSeeds(corpus, traces);
    writeAutomationSeeds(corpus, traces.trace());
    writeSpaceAndWindowListSeeds(corpus);
    return 0;
}
