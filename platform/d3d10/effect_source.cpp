// The effect wrapper's parser: it lifts the technique, pass, sampling-state, vertex-input and
// varying declarations out of the GLSL and keeps every line where it was, so that the driver's
// line numbers are the file's.
#include "effect_source.h"

#include "input_signature.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

namespace d3d10layer {
namespace {

// A piece of the source with its place: begin and end are byte offsets into the text, end being
// one past the last character, and line counts from 1. The offsets are what lets the parser cut a
// declaration out of the text later.
struct Token {
    enum Kind { Ident, Number, Punct, End } kind;
    std::string text;
    size_t begin;
    size_t end;
    int line;
};

// Splits the text into names, numbers and single punctuation characters. Comments and preprocessor
// lines give no tokens, but their line ends are counted, so that each token's line is the file's.
std::vector<Token> Tokenize(const std::string& s) {
    std::vector<Token> tokens;
    size_t i = 0;
    int line = 1;
    // True until the line's first token. It tells a directive's '#', which only blanks may
    // precede, from a '#' further along.
    bool lineStart = true;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        // The cast matters: the character tests are undefined for a negative char, which a UTF-8
        // byte can be.
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            // Stops on the line end without taking it, so that the top of the loop counts it.
            while (i < s.size() && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            i += 2;
            while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
                if (s[i] == '\n')
                    ++line;
                ++i;
            }
            // Steps over the closing mark. A comment that is never closed runs to the end of the
            // text, and the clamp keeps i inside it.
            i = i + 2 < s.size() ? i + 2 : s.size();
            continue;
        }
        // Preprocessor lines are the driver's; continuation lines stay with them.
        if (c == '#' && lineStart) {
            while (i < s.size() && s[i] != '\n') {
                // A backslash before the line end carries the directive on. That line end is
                // counted and skipped here, since the main loop never sees it.
                if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        const size_t begin = i;
        Token::Kind kind = Token::Punct;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            kind = Token::Ident;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
                ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            kind = Token::Number;
            // Takes suffixes and exponents into the number: "1.0f" and "1e-5" are one token each.
            // A sign belongs to it only straight after an e, so the leading minus of "-0.5" is a
            // token of its own, which Value puts back. The look at s[i - 1] stays inside the
            // token, because its first character is a digit or a dot.
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                                    ((s[i] == '-' || s[i] == '+') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
                ++i;
        } else {
            // Punctuation goes one character at a time, so "<=" makes two tokens; the declarations
            // parsed here need no longer marks.
            ++i;
        }
        tokens.push_back({kind, s.substr(begin, i - begin), begin, i, line});
    }
    // Closes the list, so that it is never empty and peek has something to return at the end of
    // the text.
    tokens.push_back({Token::End, "", s.size(), s.size(), line});
    return tokens;
}

// The component count of a scalar or vector type, or 0 for anything else, matrices included:
// "float" gives 1, "vec3" 3, "ivec2" 2.
UINT Components(const std::string& type) {
    if (type == "float" || type == "int" || type == "uint")
        return 1;
    if (type.size() == 4 && (type.compare(0, 3, "vec") == 0) && type[3] >= '2' && type[3] <= '4')
        return UINT(type[3] - '0');
    if (type.size() == 5 && (type[0] == 'i' || type[0] == 'u') && type.compare(1, 3, "vec") == 0 &&
        type[4] >= '2' && type[4] <= '4')
        return UINT(type[4] - '0');
    return 0;
}

// A byte range of the text, end excluded, and what each stage's text gets in its place. Both
// strings empty means plain removal.
struct Replacement {
    size_t begin;
    size_t end;
    std::string vertex;
    std::string fragment;
};

// Walks the tokens once, recording declarations in the EffectSource and the ranges to cut in
// m_replacements; the two stage texts are built only after the whole file has been read and its
// references resolved. It holds references to text and path, which must outlive it. An instance
// serves for one Run.
class Parser {
  public:
    Parser(const std::string& text, const std::string& path, EffectSource* out)
        : m_text(text), m_path(path), m_out(out), m_tokens(Tokenize(text)) {}

    bool Run(std::string* error) {
        int depth = 0;
        bool statementStart = true;
        size_t statementFirst = 0; // the first token of the file-level statement being read
        int parens = 0;            // open parentheses in that statement, outside braces
        std::string called;        // the name before its first parenthesis: a function's name
        while (peek().kind != Token::End) {
            const Token& t = peek();
            // A new file-level statement: forget the parentheses and the name seen in the last
            // one.
            if (depth == 0 && statementStart) {
                statementFirst = m_pos;
                parens = 0;
                called.clear();
            }
            // The effect keywords count only as the first word of a file-level statement. Inside a
            // function body, or later in a statement, the same word is ordinary GLSL and is passed
            // over.
            if (depth == 0 && statementStart && t.kind == Token::Ident) {
                const std::string& w = t.text;
                bool handled = true;
                bool ok = true;
                if (w == "technique" || w == "technique10")
                    ok = Technique();
                else if (w == "sampler_state")
                    ok = SamplerState();
                else if (w == "vertex_in")
                    ok = VertexInput();
                else if (w == "uniform")
                    ok = Uniform();
                else if (w == "varying" || IsInterpolation(w))
                    ok = Varying();
                else
                    handled = false;
                if (!ok) {
                    *error = m_error;
                    return false;
                }
                // The declaration's tokens are already consumed, so the next token is looked at
                // afresh. Uniform alone stops short, at its ';' or '=', and the walk below passes
                // over the rest.
                if (handled) {
                    statementStart = true;
                    continue;
                }
            }
            // The count goes up for every file-level "(", but only the first of a statement can
            // name a function: "vec4 Shade(vec2 uv)" gives "Shade".
            if (depth == 0 && t.kind == Token::Punct && t.text == "(" && parens++ == 0 &&
                m_pos > statementFirst && m_tokens[m_pos - 1].kind == Token::Ident && called.empty())
                called = m_tokens[m_pos - 1].text;
            if (depth == 0 && t.kind == Token::Punct && t.text == ")")
                --parens;
            // The test for ")" just before the brace keeps struct and block bodies out. The
            // function is recorded from its return type on, with end 0 until the matching brace is
            // met.
            if (t.text == "{" && t.kind == Token::Punct) {
                // A function's body: "type name(parameters) {" at file level.
                if (depth == 0 && !called.empty() && m_pos > 0 && m_tokens[m_pos - 1].text == ")")
                    m_functions.push_back({called, m_tokens[statementFirst].begin, 0});
                ++depth;
            }
            if (t.text == "}" && t.kind == Token::Punct) {
                // Only the brace that returns to file level ends a function. The test for end 0
                // keeps the brace of a later struct from moving the end of a function already
                // complete.
                if (--depth == 0 && !m_functions.empty() && m_functions.back().end == 0)
                    m_functions.back().end = t.end;
            }
            statementStart = t.kind == Token::Punct && (t.text == ";" || t.text == "}" || t.text == "{");
            next();
        }
        // References are checked only now, so a pass may name sampling states and textures that
        // are declared further down the file.
        if (!Resolve()) {
            *error = m_error;
            return false;
        }
        Rewrite();
        return true;
    }

  private:
    static bool IsInterpolation(const std::string& w) {
        return w == "flat" || w == "smooth" || w == "noperspective" || w == "centroid";
    }
    // Looking past the end gives the End token, so callers need no bounds check.
    const Token& peek(size_t ahead = 0) const {
        const size_t i = m_pos + ahead < m_tokens.size() ? m_pos + ahead : m_tokens.size() - 1;
        return m_tokens[i];
    }
    // Stays on the End token once there. The reference returned remains valid, since m_tokens does
    // not change after construction.
    const Token& next() {
        const Token& t = peek();
        if (m_pos + 1 < m_tokens.size())
            ++m_pos;
        return t;
    }
    // Always false, so that a caller can record the message and give up in one statement. The text
    // has the form path:line: message.
    bool Fail(int line, const std::string& message) {
        m_error = m_path + ":" + std::to_string(line) + ": " + message;
        return false;
    }
    bool Expect(const char* punct) {
        if (peek().kind == Token::Punct && peek().text == punct) {
            next();
            return true;
        }
        return Fail(peek().line, std::string("expected '") + punct + "' before '" + peek().text + "'");
    }
    bool Name(std::string* name, const char* what) {
        if (peek().kind != Token::Ident)
            return Fail(peek().line, std::string("expected ") + what + " before '" + peek().text + "'");
        *name = next().text;
        return true;
    }
    bool OptionalSemicolon() {
        if (peek().kind == Token::Punct && peek().text == ";")
            next();
        return true;
    }
    // A value: a name, TRUE/FALSE, or a number with an optional sign.
    bool Value(std::string* value) {
        // The sign and the number are two tokens: "-" and "0.5" come back as "-0.5". What the
        // value means is left to the field that takes it.
        std::string sign;
        if (peek().kind == Token::Punct && (peek().text == "-" || peek().text == "+"))
            sign = next().text;
        if (peek().kind != Token::Ident && peek().kind != Token::Number)
            return Fail(peek().line, "expected a value before '" + peek().text + "'");
        *value = sign + next().text;
        return true;
    }
    bool Number(const std::string& value, int line, float* out) {
        char* end = nullptr;
        // strtof does not take the GLSL suffix, so one trailing f is dropped first. Everything
        // left must be used up: "0.5f" is read as 0.5, while "16x" stops at the x and is refused.
        std::string digits = value;
        if (!digits.empty() && (digits.back() == 'f' || digits.back() == 'F'))
            digits.pop_back();
        *out = std::strtof(digits.c_str(), &end);
        if (digits.empty() || *end != '\0')
            return Fail(line, "'" + value + "' is not a number");
        return true;
    }
    bool Bool(const std::string& value, int line, bool* out) {
        if (value == "TRUE" || value == "true") {
            *out = true;
            return true;
        }
        if (value == "FALSE" || value == "false") {
            *out = false;
            return true;
        }
        return Fail(line, "'" + value + "' is neither TRUE nor FALSE");
    }
    // Marks the text from the given token up to the next unread one. Call it after the whole
    // declaration is consumed, with its optional semicolon; called earlier, it would leave the
    // tail in the GLSL.
    void Remove(size_t beginToken, const std::string& vertex = "", const std::string& fragment = "") {
        m_replacements.push_back({m_tokens[beginToken].begin, peek().begin, vertex, fragment});
    }

    bool SamplerState() {
        const size_t first = m_pos;
        next();
        std::string name;
        if (!Name(&name, "a sampling-state name") || !Expect("{"))
            return false;
        // Checked before the fields are read and reported at the line of the declaration, not of
        // its last field.
        if (m_out->samplingStates.count(name))
            return Fail(m_tokens[first].line, "sampling state '" + name + "' declared twice");
        // A field that the block does not set keeps the value it has in a new SamplingState.
        SamplingState state;
        // A missing "}" cannot loop for ever: at the End token Name fails and the parse stops.
        while (!(peek().kind == Token::Punct && peek().text == "}")) {
            // Taken before the field is consumed, because peek has moved on by the time an error
            // in the value is found.
            const int line = peek().line;
            std::string key, value;
            if (!Name(&key, "a sampling-state field") || !Expect("=") || !Value(&value) || !Expect(";"))
                return false;
            if (!SamplingField(&state, key, value, line))
                return false;
        }
        next();
        OptionalSemicolon();
        m_out->samplingStates[name] = state;
        Remove(first);
        return true;
    }

    bool AddressMode(const std::string& value, int line, Address* out) {
        if (value == "WRAP")
            *out = Address::Wrap;
        else if (value == "MIRROR")
            *out = Address::Mirror;
        else if (value == "CLAMP")
            *out = Address::Clamp;
        else if (value == "BORDER")
            *out = Address::Border;
        else if (value == "MIRROR_ONCE")
            return Fail(line, "MIRROR_ONCE needs GL 4.4; it is not offered");
        else
            return Fail(line, "unknown address mode '" + value + "'");
        return true;
    }

    bool SamplingField(SamplingState* s, const std::string& key, const std::string& value, int line) {
        if (key == "Filter") {
            // One filter name stands for three choices. MIN_POINT_MAG_MIP_LINEAR, for instance, is
            // point for minifying and linear for magnifying and between levels.
            struct Named {
                const char* name;
                Filter min, mag, mip;
            };
            static const Named filters[] = {
                {"MIN_MAG_MIP_POINT", Filter::Point, Filter::Point, Filter::Point},
                {"MIN_MAG_POINT_MIP_LINEAR", Filter::Point, Filter::Point, Filter::Linear},
                {"MIN_POINT_MAG_LINEAR_MIP_POINT", Filter::Point, Filter::Linear, Filter::Point},
                {"MIN_POINT_MAG_MIP_LINEAR", Filter::Point, Filter::Linear, Filter::Linear},
                {"MIN_LINEAR_MAG_MIP_POINT", Filter::Linear, Filter::Point, Filter::Point},
                {"MIN_LINEAR_MAG_POINT_MIP_LINEAR", Filter::Linear, Filter::Point, Filter::Linear},
                {"MIN_MAG_LINEAR_MIP_POINT", Filter::Linear, Filter::Linear, Filter::Point},
                {"MIN_MAG_MIP_LINEAR", Filter::Linear, Filter::Linear, Filter::Linear},
                {"ANISOTROPIC", Filter::Linear, Filter::Linear, Filter::Linear},
            };
            for (const Named& f : filters) {
                if (value == f.name) {
                    s->minFilter = f.min;
                    s->magFilter = f.mag;
                    s->mipFilter = f.mip;
                    // Set for every name, not just for ANISOTROPIC, so that a second Filter line
                    // fully replaces the first.
                    s->anisotropic = value == "ANISOTROPIC";
                    return true;
                }
            }
            return Fail(line, "unknown filter '" + value + "'");
        }
        if (key == "AddressU")
            return AddressMode(value, line, &s->addressU);
        if (key == "AddressV")
            return AddressMode(value, line, &s->addressV);
        if (key == "AddressW")
            return AddressMode(value, line, &s->addressW);
        if (key == "MipLODBias")
            return Number(value, line, &s->mipLODBias);
        if (key == "MinLOD")
            return Number(value, line, &s->minLOD);
        if (key == "MaxLOD")
            return Number(value, line, &s->maxLOD);
        if (key == "MaxAnisotropy") {
            if (!Number(value, line, &s->maxAnisotropy))
                return false;
            // The range holds whatever the filter is, even where the value goes unused.
            if (s->maxAnisotropy < 1 || s->maxAnisotropy > 16)
                return Fail(line, "MaxAnisotropy outside 1..16");
            return true;
        }
        return Fail(line, "unknown sampling-state field '" + key + "'");
    }

    bool Technique() {
        const size_t first = m_pos;
        next();
        TechniqueSource technique;
        technique.line = m_tokens[first].line;
        if (!Name(&technique.name, "a technique name") || !Expect("{"))
            return false;
        for (const TechniqueSource& other : m_out->techniques)
            if (other.name == technique.name)
                return Fail(technique.line, "technique '" + technique.name + "' declared twice");
        while (!(peek().kind == Token::Punct && peek().text == "}")) {
            PassSource pass;
            // Kept for the check after the pass is closed, when the current token is already
            // beyond it.
            pass.line = peek().line;
            if (peek().text != "pass")
                return Fail(peek().line, "expected 'pass' before '" + peek().text + "'");
            next();
            if (!Name(&pass.name, "a pass name") || !Expect("{"))
                return false;
            while (!(peek().kind == Token::Punct && peek().text == "}")) {
                if (!PassItem(&pass))
                    return false;
            }
            next();
            OptionalSemicolon();
            // Both entries are required, since each stage's main calls one. Whether functions of
            // those names exist is not checked here; a wrong name shows up when the driver
            // compiles the stage.
            if (pass.vertexEntry.empty() || pass.fragmentEntry.empty())
                return Fail(pass.line, "pass '" + pass.name + "' needs a VertexShader and a PixelShader");
            technique.passes.push_back(pass);
        }
        next();
        OptionalSemicolon();
        if (technique.passes.empty())
            return Fail(technique.line, "technique '" + technique.name + "' has no pass");
        // Added only when complete, so a technique that failed half-way is not in the list.
        m_out->techniques.push_back(technique);
        Remove(first);
        return true;
    }

    // Reads one field of a pass and its semicolon. A field given twice keeps its last value.
    bool PassItem(PassSource* pass) {
        const int line = peek().line;
        std::string key, value;
        if (!Name(&key, "a pass field"))
            return false;
        // This field has a shape of its own, "Sampler(texture) = state;", so it must be recognised
        // before the common "= value;" is expected.
        if (key == "Sampler") {
            std::string texture, state;
            if (!Expect("(") || !Name(&texture, "a texture variable") || !Expect(")") || !Expect("=") ||
                !Name(&state, "a sampling-state name") || !Expect(";"))
                return false;
            pass->samplers[texture] = state;
            // Neither name can be checked yet, as both may be declared later. Resolve uses this
            // line for its errors.
            m_samplerLines[pass->name + "/" + texture] = line;
            return true;
        }
        if (!Expect("=") || !Value(&value) || !Expect(";"))
            return false;
        if (key == "VertexShader") {
            pass->vertexEntry = value;
        } else if (key == "PixelShader" || key == "FragmentShader") {
            pass->fragmentEntry = value;
        } else if (key == "CullMode") {
            if (value == "NONE")
                pass->cull = CullMode::None;
            else if (value == "FRONT")
                pass->cull = CullMode::Front;
            else if (value == "BACK")
                pass->cull = CullMode::Back;
            else
                return Fail(line, "unknown cull mode '" + value + "'");
        } else if (key == "DepthEnable") {
            return Bool(value, line, &pass->depthEnable);
        } else if (key == "ReadsTarget") {
            return Bool(value, line, &pass->readsTarget);
        } else if (key == "DepthWriteMask") {
            if (value != "ZERO" && value != "ALL")
                return Fail(line, "DepthWriteMask is ZERO or ALL");
            pass->depthWrite = value == "ALL";
        } else if (key == "DepthFunc") {
            // The function is kept as text, so it is checked against this list now; whoever reads
            // depthFunc later finds one of these eight names, or the default.
            static const std::set<std::string> funcs = {"NEVER",   "LESS",      "EQUAL",         "LESS_EQUAL",
                                                        "GREATER", "NOT_EQUAL", "GREATER_EQUAL", "ALWAYS"};
            if (!funcs.count(value))
                return Fail(line, "unknown depth function '" + value + "'");
            pass->depthFunc = value;
        } else {
            return Fail(line, "unknown pass field '" + key + "'");
        }
        return true;
    }

    bool VertexInput() {
        const size_t first = m_pos;
        const int line = peek().line;
        next();
        VertexInputSource input;
        std::string semantic;
        if (!Name(&input.type, "a type") || !Name(&input.name, "a vertex input name") || !Expect(":") ||
            !Name(&semantic, "a semantic") || !Expect(";"))
            return false;
        // The semantic is split into its name and index, because SemanticLocation takes the two
        // apart. CheckInputLayout asks the same function, which is how buffers and shader inputs
        // meet at one location.
        SplitSemantic(semantic, &input.semantic, &input.semanticIndex);
        input.location = SemanticLocation(input.semantic, input.semanticIndex);
        input.components = Components(input.type);
        if (input.location < 0)
            return Fail(line, "semantic '" + semantic + "' has no fixed location");
        if (input.components == 0)
            return Fail(line, "a vertex input is a scalar or vector, not '" + input.type + "'");
        // Two inputs collide when their locations are equal, whatever their names.
        for (const VertexInputSource& other : m_out->inputs)
            if (other.location == input.location)
                return Fail(line, "semantic '" + semantic + "' given twice");
        m_out->inputs.push_back(input);
        // "vertex_in vec3 p : S;" at location n becomes "layout(location = n) in vec3 p;" for the
        // vertex stage. The fragment stage gets a plain global "vec3 p;", because shared functions
        // that mention p are in its text too and must compile there.
        Remove(first,
               "layout(location = " + std::to_string(input.location) + ") in " + input.type + " " +
                   input.name + ";",
               input.type + " " + input.name + ";");
        return true;
    }

    bool Varying() {
        const size_t first = m_pos;
        const int line = peek().line;
        VaryingSource varying;
        // Qualifiers may come in any number before the keyword and are kept in order, each
        // followed by a space, ready to be put before "out" or "in".
        while (IsInterpolation(peek().text)) {
            varying.qualifiers += next().text + " ";
        }
        // A file-level statement that begins with an interpolation qualifier must therefore be a
        // varying; "flat out int n;" written by hand is refused.
        if (peek().text != "varying")
            return Fail(line, "expected 'varying' after '" + varying.qualifiers + "'");
        next();
        if (!Name(&varying.type, "a type") || !Name(&varying.name, "a varying name") || !Expect(";"))
            return false;
        m_out->varyings.push_back(varying);
        // The stages' own interface: written by the vertex entry, read by the fragment entry.
        const std::string declared = varying.type + " " + varying.name + ";";
        // "flat varying int layer;" becomes "flat out int layer;" in the vertex text and "flat in
        // int layer;" in the fragment text. Both carry the same qualifiers, type and name, so that
        // the stages link.
        Remove(first, varying.qualifiers + "out " + declared, varying.qualifiers + "in " + declared);
        return true;
    }

    // Records the variable and leaves the source text alone. It stops before the ';' or '=', so an
    // initial value is passed over by Run and is not recorded.
    bool Uniform() {
        const int line = peek().line;
        next();
        UniformSource uniform;
        uniform.line = line;
        if (!Name(&uniform.type, "a type"))
            return false;
        // Blocks, arrays and lists would fail the general test below as well; they are caught
        // first to give a clearer reason.
        if (peek().text == "{")
            return Fail(line, "uniform blocks are not supported; declare each variable on its own");
        if (!Name(&uniform.name, "a variable name"))
            return false;
        if (peek().text == "[")
            return Fail(line, "uniform arrays are not supported");
        if (peek().text == ",")
            return Fail(line, "declare one variable per uniform declaration");
        if (peek().text != ";" && peek().text != "=")
            return Fail(line, "expected ';' after uniform '" + uniform.name + "'");
        for (const UniformSource& other : m_out->uniforms)
            if (other.name == uniform.name)
                return Fail(line, "variable '" + uniform.name + "' declared twice");
        m_out->uniforms.push_back(uniform);
        return true; // the declaration stays in the GLSL as written
    }

    bool Resolve() {
        for (const TechniqueSource& technique : m_out->techniques) {
            for (const PassSource& pass : technique.passes) {
                for (const auto& [texture, state] : pass.samplers) {
                    const int line = m_samplerLines[pass.name + "/" + texture];
                    bool declared = false;
                    // Any type with "sampler" in its name counts as a texture, which takes in
                    // sampler2DArray and usampler2D. A uniform of the right name but another type
                    // does not.
                    for (const UniformSource& u : m_out->uniforms)
                        declared =
                            declared || (u.name == texture && u.type.find("sampler") != std::string::npos);
                    if (!declared)
                        return Fail(line, "'" + texture + "' is no texture variable of this file");
                    if (!m_out->samplingStates.count(state))
                        return Fail(line, "no sampling state '" + state + "'");
                }
            }
        }
        if (m_out->techniques.empty())
            return Fail(1, "the file declares no technique");
        return true;
    }

    // Each removed range becomes its replacement followed by as many line ends as it spanned. An
    // entry function of one stage only is left out of the other's text, so that the driver sees
    // no reads of the other stage's inputs.
    void Rewrite() {
        // Entries are gathered over all passes of all techniques, because there is one text per
        // stage for the whole file, shared by every pass.
        std::set<std::string> vertexEntries, fragmentEntries;
        for (const TechniqueSource& technique : m_out->techniques) {
            for (const PassSource& pass : technique.passes) {
                vertexEntries.insert(pass.vertexEntry);
                fragmentEntries.insert(pass.fragmentEntry);
            }
        }
        // Both stages start from the same cut declarations; only the functions dropped below
        // differ.
        std::vector<Replacement> vertex = m_replacements, fragment = m_replacements;
        for (const Function& f : m_functions) {
            const bool inVertex = vertexEntries.count(f.name) > 0,
                       inFragment = fragmentEntries.count(f.name) > 0;
            // A function that is the entry of both stages, or of neither (a helper), is in both
            // texts. Only an entry of the one stage alone is dropped from the other.
            if (inFragment && !inVertex)
                vertex.push_back({f.begin, f.end, "", ""});
            if (inVertex && !inFragment)
                fragment.push_back({f.begin, f.end, "", ""});
        }
        m_out->vertexText = Apply(vertex, &Replacement::vertex);
        m_out->fragmentText = Apply(fragment, &Replacement::fragment);
    }

    // Builds one stage's text; the member pointer picks which of the two strings to put in. The
    // ranges must not overlap: r.begin - at is unsigned and would wrap. They may touch, as when a
    // function follows a cut declaration directly.
    std::string Apply(std::vector<Replacement> replacements, std::string Replacement::*text) const {
        // Works on its own copy, in text order: the function ranges were added after all the
        // declarations, whatever their place in the file.
        std::sort(replacements.begin(), replacements.end(),
                  [](const Replacement& a, const Replacement& b) { return a.begin < b.begin; });
        std::string out;
        size_t at = 0;
        for (const Replacement& r : replacements) {
            out.append(m_text, at, r.begin - at);
            out += r.*text;
            // A block that spanned five line ends leaves five, so everything after it keeps its
            // line number. The replacement text has no line end of its own and sits on the first
            // line of the range.
            for (size_t i = r.begin; i < r.end; ++i) {
                if (m_text[i] == '\n')
                    out += '\n';
            }
            at = r.end;
        }
        // The rest of the text after the last range, or the whole text when nothing was cut.
        out.append(m_text, at, std::string::npos);
        return out;
    }

    // References, not copies: ParseEffectSource keeps the body in a local for as long as the
    // parser lives.
    const std::string& m_text;
    const std::string& m_path;
    EffectSource* m_out;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    std::vector<Replacement> m_replacements;
    struct Function {
        std::string name;
        size_t begin; // the first character of its return type
        size_t end;   // one past its closing brace; 0 while it is being read
    };
    std::vector<Function> m_functions;
    // Keyed "pass/texture": where each Sampler field stood, for errors found after the walk.
    std::map<std::string, int> m_samplerLines;
    std::string m_error;
};

// A #version line of the file would come after the prologue's; the layer writes its own.
std::string WithoutVersionLines(const std::string& text) {
    // Empties the #version lines but keeps their line ends, so that the lines after them do not
    // move up.
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may have no line end; it is still looked at, and none is added for it.
        if (end == std::string::npos)
            end = text.size();
        // On a blank line this search runs on into a later line, hence the test that first lies
        // before end.
        const size_t first = text.find_first_not_of(" \t", at);
        const bool version =
            first != std::string::npos && first < end && text.compare(first, 8, "#version") == 0;
        if (!version)
            out.append(text, at, end - at);
        if (end < text.size())
            out += '\n';
        at = end + 1;
    }
    return out;
}

} // namespace

bool ParseEffectSource(const std::string& text, const std::string& path, EffectSource* out,
                       std::string* error) {
    *out = EffectSource{};
    // The body is a named local because the parser refers to it. On failure *out may hold the part
    // parsed so far, so callers must go by the result.
    const std::string body = WithoutVersionLines(text);
    Parser parser(body, path, out);
    return parser.Run(error);
}

// Each stage compiles the whole file but the other stage's entries, so the shared functions
// must compile in both: the built-ins that only the other stage has are given harmless stand-ins.
std::string VertexStageGlsl(const EffectSource& source, const std::string& entry) {
    // Multiplying by 0.0 keeps the type of the argument, so dFdx works for scalars and vectors
    // alike. An empty discard turns "discard;" into an empty statement.
    const std::string prologue = "#version 330 core\n"
                                 "#define FX_VERTEX 1\n"
                                 "#define dFdx(x) ((x) * 0.0)\n"
                                 "#define dFdy(x) ((x) * 0.0)\n"
                                 "#define fwidth(x) ((x) * 0.0)\n"
                                 "#define discard\n"
                                 "#define gl_FragCoord vec4(0.0)\n"
                                 "#define gl_FrontFacing true\n"
                                 "#define gl_PointCoord vec2(0.0)\n";
    // The #line restarts the count after the prologue, so that the driver's messages give lines of
    // the effect file. The entry takes no arguments and must return a vec4, as its result goes to
    // gl_Position.
    return prologue + "#line 1\n" + source.vertexText + "\nvoid main() {\n    gl_Position = " + entry +
           "();\n}\n";
}

std::string FragmentStageGlsl(const EffectSource& source, const std::string& entry, bool readsTarget) {
    // Only a pass that reads the target declares its output inout: the driver then loads every
    // pixel before the shader runs.
    const std::string target = readsTarget ? "#extension GL_EXT_shader_framebuffer_fetch : enable\n"
                                             "#ifdef GL_EXT_shader_framebuffer_fetch\n"
                                             "inout vec4 fx_Target;\n"
                                             "#define TargetColour() fx_Target\n"
                                             "#else\n"
                                             "out vec4 fx_Target;\n"
                                             "#define TargetColour() vec4(0.0)\n"
                                             "#endif\n"
                                           : "out vec4 fx_Target;\n"
                                             "#define TargetColour() vec4(0.0)\n";
    // The target's text comes straight after #version because an #extension line must stand before
    // any declaration. TargetColour is defined in each case, so a shader that calls it compiles
    // even without the extension, where it gives zeros.
    const std::string prologue = "#version 330 core\n" + target +
                                 "#define FX_FRAGMENT 1\n"
                                 "#define gl_VertexID 0\n"
                                 "#define gl_InstanceID 0\n";
    // The entry's return value is the pixel's colour. When fx_Target is inout it holds the old
    // pixel until this assignment, so the entry can still read it through TargetColour.
    return prologue + "#line 1\n" + source.fragmentText + "\nvoid main() {\n    fx_Target = " + entry +
           "();\n}\n";
}

} // namespace d3d10layer
