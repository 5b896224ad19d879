// Our own colour assignments for the two built-in themes, on the base16
// "ocean" palette for the dark one and GitHub-like colours for the light one.
// Every colour reads at 4.5:1 or better on the code boxes it is drawn on: the
// dark ones on the dark preview's box (#1f1f22), the light ones on the
// light preview's (#f4f4f6) and on a slide's (#f1f1ed).
#include <array>

#include "theme.hpp"

namespace quillnest::render {
namespace {

constexpr std::array<ThemeRuleData, 36> kOceanDark{{
    {"comment, punctuation.definition.comment", "#7e8993", "italic"},
    {"keyword.operator, punctuation, meta.brace", "#c0c5ce", ""},
    {"string, markup.inline.raw, markup.raw", "#a3be8c", ""},
    {"string.regexp, constant.character.escape", "#96b5b4", ""},
    {"constant, support.constant, keyword.other.unit", "#d08770", ""},
    {"keyword, storage, storage.type, storage.modifier", "#b48ead", ""},
    {"variable, variable.other", "#c0c5ce", ""},
    {"variable.parameter", "#d08770", ""},
    {"variable.language, variable.other.constant", "#d08770", ""},
    {"entity.name.function, support.function, meta.function-call.generic", "#8fa1b3", ""},
    {"entity.name.class, entity.name.type, entity.name.namespace, support.type, support.class", "#ebcb8b", ""},
    {"entity.other.inherited-class", "#a3be8c", ""},
    {"entity.name.tag", "#c56f77", ""},
    {"entity.other.attribute-name", "#d08770", ""},
    {"support.type.property-name", "#8fa1b3", ""},
    {"source.css entity.other.attribute-name.class, source.css entity.other.attribute-name.id", "#ebcb8b", ""},
    {"source.css support.type.property-name", "#c0c5ce", ""},
    {"meta.preprocessor, keyword.control.directive", "#ae7d6c", ""},
    {"punctuation.section.embedded, punctuation.definition.template-expression", "#ae7d6c", ""},
    {"punctuation.definition.string", "#a3be8c", ""},
    {"entity.name.section, markup.heading", "#8fa1b3", "bold"},
    {"markup.heading punctuation.definition.heading", "#96b5b4", ""},
    {"markup.bold", "#ebcb8b", "bold"},
    {"markup.italic", "#b48ead", "italic"},
    {"markup.underline", "", "underline"},
    {"markup.underline.link, string.other.link", "#96b5b4", ""},
    {"markup.quote", "#96b5b4", "italic"},
    {"markup.list punctuation.definition.list", "#c56f77", ""},
    {"markup.inserted", "#a3be8c", ""},
    {"markup.deleted", "#c56f77", ""},
    {"markup.changed", "#b48ead", ""},
    {"meta.diff.header, meta.diff.range, meta.diff.index", "#8fa1b3", ""},
    {"invalid", "#c56f77", ""},
    {"invalid.deprecated", "#b48ead", ""},
    {"support.variable, variable.other.predefined", "#c56f77", ""},
    {"keyword.operator.new, keyword.operator.expression, keyword.operator.word", "#b48ead", ""},
}};

constexpr std::array<ThemeRuleData, 35> kInspiredGitHub{{
    {"comment, punctuation.definition.comment", "#6a6c6a", "italic"},
    {"string, punctuation.definition.string", "#183691", ""},
    {"string.regexp", "#183691", ""},
    {"constant.character.escape", "#00759c", "bold"},
    {"constant, support.constant, keyword.other.unit", "#00759c", ""},
    {"keyword, storage, storage.type, storage.modifier", "#a71d5d", "bold"},
    {"keyword.operator", "#a71d5d", ""},
    {"punctuation, meta.brace", "#323232", ""},
    {"variable, variable.other", "#323232", ""},
    {"variable.parameter", "#323232", "italic"},
    {"variable.language", "#a71d5d", ""},
    {"entity.name.function, support.function, meta.function-call.generic", "#795da3", "bold"},
    {"entity.name.class, entity.name.type, entity.name.namespace", "#795da3", "bold"},
    {"support.type, support.class", "#00759c", ""},
    {"entity.other.inherited-class", "#795da3", "italic"},
    {"entity.name.tag", "#487743", ""},
    {"entity.other.attribute-name", "#795da3", ""},
    {"support.type.property-name", "#00759c", ""},
    {"source.css entity.other.attribute-name.class, source.css entity.other.attribute-name.id", "#795da3", ""},
    {"meta.preprocessor, keyword.control.directive", "#a71d5d", ""},
    {"punctuation.section.embedded, punctuation.definition.template-expression", "#a71d5d", ""},
    {"entity.name.section, markup.heading", "#1d3e81", "bold"},
    {"markup.bold", "#323232", "bold"},
    {"markup.italic", "#323232", "italic"},
    {"markup.underline", "", "underline"},
    {"markup.underline.link, string.other.link", "#00759c", ""},
    {"markup.inline.raw, markup.raw", "#323232", ""},
    {"markup.quote", "#6a6c6a", "italic"},
    {"markup.list punctuation.definition.list", "#a71d5d", ""},
    {"markup.inserted", "#3f7a25", ""},
    {"markup.deleted", "#bd2c00", ""},
    {"markup.changed", "#00759c", ""},
    {"meta.diff.header, meta.diff.range, meta.diff.index", "#795da3", "bold"},
    {"invalid", "#b52a1d", "bold"},
    {"support.variable, variable.other.predefined", "#00759c", ""},
}};

constexpr std::array<ThemeData, 2> kThemes{{
    {"base16-ocean.dark", "#c0c5ce", "#2b303b", kOceanDark},
    {"InspiredGitHub", "#323232", "#ffffff", kInspiredGitHub},
}};

}  // namespace

std::span<const ThemeData> builtin_themes() { return kThemes; }

}  // namespace quillnest::render
