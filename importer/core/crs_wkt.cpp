/*
 * Takes parts out of a WKT text by its brackets and keywords alone. Each public function parses
 * the text into a tree of Nodes, picks a node by keyword and returns its slice of the original
 * text, cut by the begin and end offsets, or an answer drawn from its keyword or values. The tree
 * lives only for that call, and text that does not parse ends in an empty string, false or 0.
 */
#include "importer/core/crs_wkt.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// One node of the text: KEYWORD[item, item, ...], an item a quoted string, a
// number or word, or a node.
struct Node {
    std::string keyword;
    size_t begin = 0, end = 0; // the node's text, keyword to closing bracket
    std::vector<Node> children;
    std::vector<std::string> values; // the items that are not nodes, in order
};

struct Parser {
    // A reference, so the text must outlive the parser. The position in it only moves on, apart
    // from the step back to a nested node's keyword in Read.
    const std::string& text;
    size_t at = 0;
    int depth = 0;

    void Space() {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
            ++at;
        }
    }

    static bool IsWordCharacter(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '-' || c == '+';
    }

    // A node at `at`; false when the text is no WKT there.
    bool Read(Node& node) {
        // Limits the recursion, so that deeply nested text fails instead of exhausting the stack.
        // Only a successful return lowers depth again, as a failure ends the whole parse.
        if (++depth > 64) {
            return false;
        }
        Space();
        node.begin = at;
        while (at < text.size() && IsWordCharacter(text[at])) {
            node.keyword += text[at++];
        }
        if (node.keyword.empty() || at >= text.size() || (text[at] != '[' && text[at] != '(')) {
            return false;
        }
        const char close = text[at] == '[' ? ']' : ')';
        ++at;
        for (;;) {
            Space();
            if (at >= text.size()) {
                return false;
            }
            if (text[at] == '"') {
                std::string value;
                for (++at; at < text.size(); ++at) {
                    if (text[at] == '"') {
                        if (at + 1 < text.size() && text[at + 1] == '"') {
                            ++at; // a doubled quote stands for one
                        } else {
                            break;
                        }
                    }
                    value += text[at];
                }
                if (at >= text.size()) {
                    return false;
                }
                ++at;
                node.values.push_back(value);
            } else {
                const size_t start = at;
                while (at < text.size() && IsWordCharacter(text[at])) {
                    ++at;
                }
                // A word is a value or the keyword of a nested node, which shows only at the
                // bracket after it. If one follows, the position goes back to start, so that the
                // recursive call reads the keyword itself.
                const size_t wordEnd = at;
                Space();
                if (at < text.size() && (text[at] == '[' || text[at] == '(')) {
                    at = start;
                    node.children.emplace_back();
                    if (!Read(node.children.back())) {
                        return false;
                    }
                } else if (wordEnd > start) {
                    node.values.push_back(text.substr(start, wordEnd - start));
                } else {
                    // Neither a quote nor a word: this refuses "A[]" and a comma with nothing
                    // after it.
                    return false;
                }
            }
            Space();
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            if (at < text.size() && text[at] == close) {
                ++at;
                node.end = at;
                --depth;
                return true;
            }
            return false;
        }
    }
};

bool Parse(const std::string& wkt, Node& root) {
    Parser parser{wkt};
    // Text after the root's closing bracket is not looked at.
    return parser.Read(root);
}

const Node* Child(const Node& node, const char* keyword) {
    for (const Node& child : node.children) {
        if (child.keyword == keyword) {
            return &child;
        }
    }
    return nullptr;
}

// The horizontal node of a compound system, or the node itself.
const Node* HorizontalNode(const Node& root) {
    if (root.keyword != "COMPD_CS") {
        return &root;
    }
    for (const Node& child : root.children) {
        if (child.keyword == "PROJCS" || child.keyword == "GEOGCS" || child.keyword == "GEOCCS") {
            return &child;
        }
    }
    return nullptr;
}

std::string TextOf(const std::string& wkt, const Node* node) {
    return node == nullptr ? "" : wkt.substr(node->begin, node->end - node->begin);
}

} // namespace

bool WktIsCompound(const std::string& wkt) {
    Node root;
    return Parse(wkt, root) && root.keyword == "COMPD_CS";
}

std::string WktHorizontal(const std::string& wkt) {
    Node root;
    return Parse(wkt, root) ? TextOf(wkt, HorizontalNode(root)) : "";
}

std::string WktGeographic(const std::string& wkt) {
    Node root;
    if (!Parse(wkt, root)) {
        return "";
    }
    const Node* horizontal = HorizontalNode(root);
    if (horizontal == nullptr) {
        return "";
    }
    if (horizontal->keyword == "GEOGCS") {
        return TextOf(wkt, horizontal);
    }
    // A geocentric system (GEOCCS) is neither of the two and yields "".
    return horizontal->keyword == "PROJCS" ? TextOf(wkt, Child(*horizontal, "GEOGCS")) : "";
}

double WktVerticalMetres(const std::string& wkt) {
    Node root;
    if (!Parse(wkt, root) || root.keyword != "COMPD_CS") {
        return 0.0;
    }
    const Node* vertical = Child(root, "VERT_CS");
    const Node* unit = vertical != nullptr ? Child(*vertical, "UNIT") : nullptr;
    if (unit == nullptr || unit->values.size() < 2) {
        // A vertical part whose UNIT is absent or lacks a factor counts as metres; 0 is kept for
        // no vertical part or a factor that is no positive number.
        return vertical != nullptr ? 1.0 : 0.0;
    }
    errno = 0;
    char* stop = nullptr;
    // values holds the name, then the factor, while nested nodes go to children:
    // UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]] gives 0.3048.
    const double metres = std::strtod(unit->values[1].c_str(), &stop);
    return *stop == '\0' && errno == 0 && metres > 0.0 ? metres : 0.0;
}
