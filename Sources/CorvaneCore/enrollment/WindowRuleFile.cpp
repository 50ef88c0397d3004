/*
 * Converts window rules between memory and JSON bytes. Encoding splits the list by action and adds
 * an order list when placement rules exist; decoding reads both lists, merges them by that order,
 * validates the result and rewrites its Desktop keys. The reading helpers report a bad value by
 * throwing, and decode turns decoding and rule errors into an empty result, so its caller gets a
 * whole list or none. No state is kept between calls.
 */
#include "CorvaneCore/enrollment/WindowRuleFile.hpp"

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/system/WindowRuleError.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace corvane {

namespace {

constexpr std::string_view kRuleFileDisplayPrefix = "display:";
constexpr std::string_view kRuleFileSpaceUUIDMarker = "|space-uuid:";

nlohmann::json ruleFileLayoutJSON(const WorkAreaLayoutFingerprint& layout) {
    nlohmann::json areas = nlohmann::json::array();
    for (const auto& area : layout.areas) {
        areas.push_back({{"id", area.id}, {"x", jsonNumber(area.x)}, {"y", jsonNumber(area.y)}, {"width", jsonNumber(area.width)},
                         {"height", jsonNumber(area.height)}});
    }
    return {{"areas", areas}};
}

nlohmann::json ruleFileRuleJSON(const WindowRule& rule) {
    nlohmann::json json{
        {"id", jsonUuid(rule.id)},
        {"name", rule.name},
        {"enabled", rule.enabled},
        {"bundleIdentifier", rule.bundleIdentifier},
        {"applicationName", rule.applicationName},
        {"title", rule.title},
        {"titleMatch", caseName(rule.titleMatch)},
        {"matchCase", rule.matchCase},
        {"action", caseName(rule.action)},
    };
    // An unset optional is left out rather than written as null, and the reader takes the missing
    // key back as unset.
    if (rule.desktopID) json["desktopID"] = *rule.desktopID;
    if (rule.desktopName) json["desktopName"] = *rule.desktopName;
    if (const auto& placement = rule.placement) {
        nlohmann::json placementJSON{{"workAreaID", placement->workAreaID}, {"layout", ruleFileLayoutJSON(placement->layout)}};
        if (placement->layerID) placementJSON["layerID"] = jsonUuid(*placement->layerID);
        if (placement->layerName) placementJSON["layerName"] = *placement->layerName;
        json["placement"] = placementJSON;
    }
    return json;
}

WorkAreaLayoutFingerprint ruleFileLayout(const JSONValueReader& reader) {
    WorkAreaLayoutFingerprint layout;
    for (const JSONValueReader& area : reader.field("areas").elements()) {
        layout.areas.push_back({area.field("id").int64(), area.field("x").number(), area.field("y").number(), area.field("width").number(),
                                area.field("height").number()});
    }
    return layout;
}

std::optional<std::string> optionalText(const JSONValueReader& reader, std::string_view key) {
    if (const auto field = reader.optionalField(key)) return field->string();
    return std::nullopt;
}

WindowRule ruleFileRule(const JSONValueReader& reader) {
    WindowRule rule;
    rule.id = reader.field("id").uuid();
    rule.name = reader.field("name").string();
    rule.enabled = reader.field("enabled").boolean();
    rule.bundleIdentifier = reader.field("bundleIdentifier").string();
    rule.applicationName = reader.field("applicationName").string();
    rule.title = reader.field("title").string();
    rule.titleMatch = reader.field("titleMatch").enumCase<WindowRule::TitleMatch>();
    rule.matchCase = reader.field("matchCase").boolean();
    rule.desktopID = optionalText(reader, "desktopID");
    rule.desktopName = optionalText(reader, "desktopName");
    rule.action = reader.field("action").enumCase<WindowRule::Action>();
    if (const auto placement = reader.optionalField("placement")) {
        WindowRulePlacement value;
        value.workAreaID = placement->field("workAreaID").int64();
        value.layout = ruleFileLayout(placement->field("layout"));
        if (const auto layerID = placement->optionalField("layerID")) value.layerID = layerID->uuid();
        value.layerName = optionalText(*placement, "layerName");
        rule.placement = std::move(value);
    }
    return rule;
}

// The list a rule stands in and its own action must agree. One rule in the wrong list fails the
// whole read, so encode has to keep splitting by the same actions.
std::vector<WindowRule> ruleFileRules(const JSONValueReader& reader, WindowRule::Action requiredAction) {
    std::vector<WindowRule> rules;
    for (const JSONValueReader& element : reader.elements()) {
        WindowRule rule = ruleFileRule(element);
        if (rule.action != requiredAction) element.fail(DecodingError::Kind::dataCorrupted, "rule in the list of the other action");
        rules.push_back(std::move(rule));
    }
    return rules;
}

// Gives none for a key of another shape. For "display:A1|space-uuid:B2" the marker is found at 10,
// the display is the 2 characters from 8, and the result is "display:any|space-uuid:B2".
std::optional<std::string> canonicalDesktopKey(const std::string& key) {
    if (!key.starts_with(kRuleFileDisplayPrefix)) return std::nullopt;
    const std::size_t marker = key.find(kRuleFileSpaceUUIDMarker);
    if (marker == std::string::npos) return std::nullopt;
    // The prefix contains no '|', so the marker cannot start before its end and this length cannot
    // underflow.
    const std::string display = key.substr(kRuleFileDisplayPrefix.size(), marker - kRuleFileDisplayPrefix.size());
    const std::string uuid = key.substr(marker + kRuleFileSpaceUUIDMarker.size());
    // A further '|' would mean the key carries more parts than these two, so such a key is not
    // rewritten.
    if (display.empty() || uuid.empty() || uuid.find('|') != std::string::npos) return std::nullopt;
    return "display:any|space-uuid:" + uuid;
}

}  // namespace

std::optional<std::vector<WindowRule>> WindowRuleFile::decode(const Bytes& bytes) {
    // With exceptions turned off, a syntax error yields a discarded value, which the next line
    // tests.
    const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    try {
        const JSONValueReader reader(json);
        // The version is compared before any rule is read, so content of another version is
        // refused whatever its rules look like.
        if (reader.field("schemaVersion").int64() != kSchemaVersion) return std::nullopt;
        const std::vector<WindowRule> dontManage = ruleFileRules(reader.field("rules"), WindowRule::Action::dontManage);
        std::vector<WindowRule> placement;
        // A missing list counts as empty, which matches encode leaving it out when there are no
        // placement rules.
        if (const auto placementRules = reader.optionalField("placementRules")) {
            placement = ruleFileRules(*placementRules, WindowRule::Action::placeInWorkArea);
        }
        std::optional<std::vector<Uuid>> order;
        if (const auto orderField = reader.optionalField("order")) {
            order.emplace();
            for (const JSONValueReader& id : orderField->elements()) order->push_back(id.uuid());
        }
        // Validation follows the merge so that the count limit covers both lists together and an
        // id used once in each list is still caught as a repeat.
        std::vector<WindowRule> rules = combined(dontManage, placement, order);
        validate(rules);
        return canonicalized(std::move(rules));
    } catch (const DecodingError&) {
        return std::nullopt;
    } catch (const WindowRuleError&) {
        return std::nullopt;
    }
}

nlohmann::json WindowRuleFile::ruleJSON(const WindowRule& rule) { return ruleFileRuleJSON(rule); }

WindowRule WindowRuleFile::decodeRule(const JSONValueReader& reader) { return ruleFileRule(reader); }

Bytes WindowRuleFile::encode(const std::vector<WindowRule>& rules) {
    nlohmann::json dontManage = nlohmann::json::array();
    nlohmann::json placement = nlohmann::json::array();
    nlohmann::json order = nlohmann::json::array();
    // The order list takes ids of both kinds, so interleaving survives the split: D1, P1, D2
    // becomes rules D1, D2, placementRules P1 and order D1, P1, D2.
    for (const WindowRule& rule : rules) {
        (rule.action == WindowRule::Action::dontManage ? dontManage : placement).push_back(ruleFileRuleJSON(rule));
        order.push_back(jsonUuid(rule.id));
    }
    nlohmann::json envelope{{"schemaVersion", kSchemaVersion}, {"rules", dontManage}};
    // Without placement rules the "rules" array already holds the full order, so neither key is
    // needed.
    if (!placement.empty()) {
        envelope["placementRules"] = placement;
        envelope["order"] = order;
    }
    // The dump throws if a string is not valid UTF-8, so a caller that encodes before writing has
    // not touched its file by then.
    return bytesOf(envelope.dump(2));
}

std::vector<WindowRule> WindowRuleFile::combined(const std::vector<WindowRule>& dontManageRules, const std::vector<WindowRule>& placementRules,
                                                 const std::optional<std::vector<Uuid>>& order) {
    std::vector<WindowRule> rules = dontManageRules;
    rules.insert(rules.end(), placementRules.begin(), placementRules.end());
    if (!order) return rules;

    std::map<Uuid, std::size_t> positions;
    // try_emplace ignores a repeated id, so its first position counts: order B, A, B gives B 0 and
    // A 1. An id that belongs to no rule does no harm.
    for (std::size_t index = 0; index < order->size(); ++index) positions.try_emplace((*order)[index], index);
    const auto position = [&](const WindowRule& rule) -> std::optional<std::size_t> {
        const auto found = positions.find(rule.id);
        if (found == positions.end()) return std::nullopt;
        return found->second;
    };
    // A stable sort keeps the concatenation's order among unnamed rules.
    std::stable_sort(rules.begin(), rules.end(), [&](const WindowRule& a, const WindowRule& b) {
        const auto positionA = position(a);
        const auto positionB = position(b);
        // Named rules compare by position and come before unnamed ones; two unnamed rules compare
        // as equal. Rules D1, D2, P1 with order P1, D2 come out as P1, D2, D1.
        if (positionA && positionB) return *positionA < *positionB;
        return positionA.has_value() && !positionB.has_value();
    });
    return rules;
}

void WindowRuleFile::validate(const std::vector<WindowRule>& rules) {
    // Exactly the maximum count is still accepted.
    if (rules.size() > kMaximumRuleCount) throw WindowRuleError::invalid();
    std::set<Uuid> ids;
    for (const WindowRule& rule : rules) {
        // The insertion reports false for an id already in the set, which is how a repeat is found
        // in the same pass.
        if (!rule.isValid() || !ids.insert(rule.id).second) throw WindowRuleError::invalid();
    }
}

std::vector<WindowRule> WindowRuleFile::canonicalized(std::vector<WindowRule> rules) {
    for (WindowRule& rule : rules) {
        if (!rule.desktopID) continue;
        // Keys of another shape stay as they are. Running this again changes nothing, since a
        // display of "any" is rewritten to itself, so both loading and saving can apply it.
        if (auto canonical = canonicalDesktopKey(*rule.desktopID)) rule.desktopID = std::move(*canonical);
    }
    return rules;
}

}  // namespace corvane
