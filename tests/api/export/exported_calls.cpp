/*
 * Turns C++ declarations, read as plain text, into signatures spelled one way, so that calls from
 * headers and calls from a Markdown guide can be compared as strings. ExportedCalls blanks out
 * comments, looks for marked classes and has ReadClass cut each body into statements; GuideCalls
 * walks the guide's tables and picks out backquoted texts. Both paths end in CallSignature, which
 * works on the pieces Tokens makes, so a change in spelling there reaches both sides alike.
 * Problems are appended to the caller's error text and reading goes on with what follows.
 */
#include "exported_calls.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace {

// Has to be the second word of a class head for the class to be read, as in "class
// K_ORVANEAPI_EXPORT KView".
const char* const kExportMark = "K_ORVANEAPI_EXPORT";

bool IsWordCharacter(char c)
{
    // The cast matters where char is signed: isalnum is undefined for negative values other than
    // EOF, which bytes beyond ASCII would give.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Names (with their "::" and a leading '~' joined in) and single characters.
std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++i;
        } else if (IsWordCharacter(c) || (c == '~' && i + 1 < text.size() && IsWordCharacter(text[i + 1]))) {
            std::size_t end = i + 1;
            // "::" is joined only when a word character follows, so "std::string" is one token,
            // while "KData::*" gives "KData", ":", ":" and "*".
            while (end < text.size()) {
                if (IsWordCharacter(text[end]))
                    ++end;
                else if (text.compare(end, 2, "::") == 0 && end + 2 < text.size() && IsWordCharacter(text[end + 2]))
                    end += 2;
                else
                    break;
            }
            tokens.push_back(text.substr(i, end - i));
            i = end;
        } else {
            tokens.push_back(std::string(1, c));
            ++i;
        }
    }
    return tokens;
}

// Judges by the first character alone, so a number such as "0" passes too.
bool IsName(const std::string& token)
{
    return !token.empty() && (IsWordCharacter(token[0]) || token[0] == '~');
}

// Lets ParameterType tell the end of a type from a parameter's name: in "unsigned char" the last
// word must stay.
bool IsBuiltInTypeWord(const std::string& token)
{
    static const std::set<std::string> words = {"void", "bool", "char", "short", "int", "long", "unsigned", "signed",
                                                "float", "double"};
    return words.count(token) != 0;
}

// A type's tokens as one text: "const KSettings&", "char**", "unsigned char".
std::string Joined(const std::vector<std::string>& tokens)
{
    std::string text;
    // A blank goes before each token but the first, "*" and "&". Template types come out spread,
    // "std::vector < int >", which does no harm as both sides of a comparison are joined here.
    for (const std::string& token : tokens) {
        if (!text.empty() && token != "*" && token != "&")
            text += ' ';
        text += token;
    }
    return text;
}

// A parameter's type: its default value and its name left out.
std::string ParameterType(std::vector<std::string> tokens)
{
    // The default value has to go first, since the name is looked for in the last token: "int* p =
    // nullptr" becomes "int* p" and then "int*".
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "=") {
            tokens.resize(i);
            break;
        }
    }
    // The last word is a name only if another type word stands before it. "int e" loses "e";
    // "const KSettings" keeps both words, because const alone is no type; "KData&" ends in no word
    // and stays whole.
    if (tokens.size() > 1 && IsName(tokens.back()) && !IsBuiltInTypeWord(tokens.back())) {
        bool typeBefore = false;
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
            typeBefore = typeBefore || (IsName(tokens[i]) && tokens[i] != "const" && tokens[i] != "volatile");
        if (typeBefore)
            tokens.pop_back();
    }
    return Joined(tokens);
}

// The text without its comments and preprocessor lines, each line where it was.
std::string WithoutComments(const std::string& text)
{
    std::string out;
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size();) {
        // The newline itself is left for the next round, which copies it and sets lineStart again;
        // LineOf counts on every newline being kept.
        if (text.compare(i, 2, "//") == 0 || (lineStart && text[i] == '#')) {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (text.compare(i, 2, "/*") == 0) {
            // A block comment becomes blanks, so the words around it stay apart. One that is never
            // closed blanks the rest of the text.
            const std::size_t end = text.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
            for (; i < stop; ++i)
                out += text[i] == '\n' ? '\n' : ' ';
        } else {
            if (text[i] == '\n')
                lineStart = true;
            else if (!std::isspace(static_cast<unsigned char>(text[i])))
                lineStart = false;
            out += text[i++];
        }
    }
    return out;
}

// Counts from 1; at must not lie past the end of the text.
int LineOf(const std::string& text, std::size_t at)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The position after the brace that closes the one at open, or npos.
std::size_t AfterClosingBrace(const std::string& text, std::size_t open)
{
    // The caller passes the position of a '{', so depth is 1 after the first step and returns to 0
    // at its partner.
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0)
            return i + 1;
    }
    return std::string::npos;
}

// The public member functions of the class whose body begins after the brace at open.
void ReadClass(const std::string& text, const std::string& className, std::size_t open, const std::string& file,
               std::vector<ExportedCall>& calls, std::string& error)
{
    // Members of a class are private until a label says otherwise.
    std::string access = "private";
    std::string statement;
    std::size_t statementStart = open + 1;
    // Ends the statement collected so far, with end as its last position. The statement and its
    // start are reset before the checks, so that a skipped declaration does not run into the next
    // one.
    auto take = [&](std::size_t end) {
        const std::string declaration = Trimmed(statement);
        statement.clear();
        const std::size_t start = statementStart;
        statementStart = end + 1;
        // Leaves out data members and nested types, which have no parenthesis, and declarations
        // that make no member function. rfind with position 0 tests how the text begins.
        if (access != "public" || declaration.find('(') == std::string::npos || declaration.rfind("friend", 0) == 0
            || declaration.rfind("using", 0) == 0 || declaration.rfind("typedef", 0) == 0)
            return;
        const std::vector<std::string> tokens = Tokens(declaration);
        if (tokens.size() >= 2 && tokens[tokens.size() - 2] == "=" && tokens.back() == "delete")
            return;  // not a call anybody can make
        ExportedCall call;
        call.className = className;
        // The start lies right after the previous statement, often still on its line; skipping the
        // blanks gives the line where the declaration really begins.
        call.where = file + ":" + std::to_string(LineOf(text, text.find_first_not_of(" \t\r\n", start)));
        if (!CallSignature(declaration, call.name, call.signature)) {
            error += call.where + ": not read as a call: " + declaration + "\n";
            return;
        }
        calls.push_back(call);
    };
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        // Nested braces are jumped over below, so a closing brace met here is the class's own.
        if (c == '}')
            return;
        if (c == '{') {
            // An inline body, or a nested type: what stands before it is the declaration.
            const std::size_t after = AfterClosingBrace(text, i);
            if (after == std::string::npos)
                break;
            take(after);
            i = text.find_first_not_of(" \t\r\n", after);
            if (i == std::string::npos)
                break;
            // A ';' after the brace, as a nested type has, is swallowed. Another character is the
            // start of the next member, so the loop's ++i must land on it again.
            if (text[i] != ';')
                --i;
            statementStart = i + 1;
            continue;
        }
        if (c == ';') {
            take(i);
            continue;
        }
        // The colon ends a label only when the whole statement so far is an access word; the
        // colons of "std::string" or of an initialiser list are kept as text.
        const std::string word = Trimmed(statement);
        if (c == ':' && (word == "public" || word == "private" || word == "protected")) {
            access = word;
            statement.clear();
            statementStart = i + 1;
            continue;
        }
        statement += c;
    }
    // Reached only when the text runs out before the closing brace; the calls taken until then
    // stay in the list.
    error += file + ": the body of class " + className + " does not end\n";
}

// The line must begin with '|', which is dropped so that no empty cell comes first: "| a | b |"
// gives "a" and "b".
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::istringstream split(line.substr(1));
    for (std::string cell; std::getline(split, cell, '|');)
        cells.push_back(Trimmed(cell));
    return cells;
}

}

std::string Trimmed(const std::string& text)
{
    // For blank text both searches give npos, and the result is empty.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::vector<std::string> Quoted(const std::string& cell)
{
    std::vector<std::string> quoted;
    // Backquotes are taken in pairs: "`A`, `B`" gives A and B, and a last one without a partner is
    // ignored.
    for (std::size_t open = cell.find('`'); open != std::string::npos;) {
        const std::size_t close = cell.find('`', open + 1);
        if (close == std::string::npos)
            break;
        quoted.push_back(cell.substr(open + 1, close - open - 1));
        open = cell.find('`', close + 1);
    }
    return quoted;
}

// Splits the tokens at the first "(" into return type and name, then collects the parameters up to
// the matching ")". On false the name may already have been overwritten, while the signature is
// untouched.
bool CallSignature(const std::string& declaration, std::string& name, std::string& signature)
{
    std::vector<std::string> tokens;
    // Other words before the name, such as static, remain part of the return type and so count in
    // a comparison.
    for (const std::string& token : Tokens(declaration))
        if (token != "explicit" && token != "virtual" && token != "inline")
            tokens.push_back(token);
    std::size_t open = 0;
    while (open < tokens.size() && tokens[open] != "(")
        ++open;
    if (open == 0 || open >= tokens.size())
        return false;
    std::vector<std::string> result;
    // The operator's sign is a token of its own: "KSettings& operator=(" has "(" at index 4 and
    // "operator" at 2, which leaves "KSettings&" as the result.
    if (open >= 2 && tokens[open - 2] == "operator") {
        name = "operator" + tokens[open - 1];
        result.assign(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(open - 2));
    } else if (IsName(tokens[open - 1])) {
        name = tokens[open - 1];
        result.assign(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(open - 1));
    } else {
        return false;
    }
    std::vector<std::string> parameters;
    std::vector<std::string> parameter;
    // Commas inside brackets belong to the parameter. In "std::map<int, int> m, int n" the first
    // comma is met at depth 1 and kept, the second at depth 0 and splits, which makes two
    // parameters.
    int depth = 0;
    std::size_t close = open + 1;
    for (; close < tokens.size(); ++close) {
        const std::string& token = tokens[close];
        if ((token == ")" || token == ",") && depth == 0) {
            // Nothing has been collected for "()", so it gives no parameter.
            if (!parameter.empty())
                parameters.push_back(ParameterType(parameter));
            parameter.clear();
            if (token == ")")
                break;
            continue;
        }
        if (token == "(" || token == "<")
            ++depth;
        else if (token == ")" || token == ">")
            --depth;
        parameter.push_back(token);
    }
    if (close >= tokens.size())
        return false;
    // "(void)" and "()" declare the same call and must compare equal.
    if (parameters.size() == 1 && parameters[0] == "void")
        parameters.clear();
    bool isConst = false;
    // Looks only behind the parameter list, so a const of the result or of a parameter does not
    // count, and stops at "= default" or "= 0".
    for (std::size_t i = close + 1; i < tokens.size() && tokens[i] != "="; ++i)
        isConst = isConst || tokens[i] == "const";
    signature = Joined(result);
    // Constructors and destructors have no result, and their signatures must not begin with a
    // blank.
    if (!signature.empty())
        signature += ' ';
    signature += name + "(";
    for (std::size_t i = 0; i < parameters.size(); ++i)
        signature += (i > 0 ? ", " : "") + parameters[i];
    signature += isConst ? ") const" : ")";
    return true;
}

std::vector<ExportedCall> ExportedCalls(const std::vector<std::string>& headers, std::string& error)
{
    std::vector<ExportedCall> calls;
    for (const std::string& header : headers) {
        std::ifstream in(header);
        if (!in) {
            error += header + ": cannot be read\n";
            continue;
        }
        const std::string text = WithoutComments(
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        // Without a '/' find_last_of gives npos, and adding 1 wraps to 0, so the whole name is
        // kept.
        const std::string file = header.substr(header.find_last_of('/') + 1);
        for (std::size_t at = text.find("class"); at != std::string::npos; at = text.find("class", at + 5)) {
            // Takes "class" as a whole word only, not as part of "subclass" or "className"; 5 is
            // its length.
            if ((at > 0 && IsWordCharacter(text[at - 1])) || (at + 5 < text.size() && IsWordCharacter(text[at + 5])))
                continue;
            // class K_ORVANEAPI_EXPORT Name [: bases] {
            const std::size_t end = text.find_first_of(";{", at);
            // A ';' before any '{' means a forward or friend declaration, which has no body to
            // read.
            if (end == std::string::npos || text[end] != '{')
                continue;
            const std::vector<std::string> head = Tokens(text.substr(at, end - at));
            if (head.size() < 3 || head[1] != kExportMark)
                continue;
            ReadClass(text, head[2], end, file, calls, error);
        }
    }
    return calls;
}

std::vector<ExportedCall> GuideCalls(const std::string& guide, const std::vector<std::string>& classes,
                                     std::string& error)
{
    std::vector<ExportedCall> calls;
    std::ifstream in(guide);
    if (!in) {
        error += guide + ": cannot be read\n";
        return calls;
    }
    // The lines are gathered first because a header row is known only by the "|---" line below it.
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string className;  // of the table the line stands in; empty in another
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("|", 0) != 0) {
            className.clear();
            continue;
        }
        if (line.rfind("|---", 0) == 0)
            continue;
        const std::vector<std::string> cells = Cells(line);
        const bool header = i + 1 < lines.size() && lines[i + 1].rfind("|---", 0) == 0;
        if (header) {
            // Cleared before the check, so that a table headed by something other than exactly one
            // known class does not inherit the class of the table above.
            className.clear();
            const std::vector<std::string> named = cells.empty() ? std::vector<std::string>() : Quoted(cells[0]);
            if (named.size() == 1 && std::find(classes.begin(), classes.end(), named[0]) != classes.end())
                className = named[0];
            continue;
        }
        if (className.empty() || cells.empty())
            continue;
        for (const std::string& quoted : Quoted(cells[0])) {
            // A quoted name without a parenthesis, such as `First`, is a mention in the text and
            // no error.
            if (quoted.find('(') == std::string::npos)
                continue;
            ExportedCall call;
            call.className = className;
            call.where = "line " + std::to_string(i + 1);
            if (!CallSignature(quoted, call.name, call.signature)) {
                error += call.where + ": not read as a call: " + quoted + "\n";
                continue;
            }
            calls.push_back(call);
        }
    }
    return calls;
}
