// A small reader for the JSON that bundles carry (moduleinfo.json): strict
// JSON plus the trailing commas its writers leave after the last member or
// element. Members keep their file order.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct JsonValue {
    enum Kind { null, boolean, number, string, array, object } kind = null;
    bool truth = false;
    double value = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // The member named `key` of an object, or null.
    const JsonValue* member(const std::string& key) const;
    // The text of the string member `key`, or empty.
    std::string textOf(const std::string& key) const;
};

// False with `error` (saying where) when `text` is not one JSON value.
bool parseJson(const std::string& text, JsonValue& out, std::string& error);
