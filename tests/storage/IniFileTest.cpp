/*
 * Pins down how IniDocument reads and writes the text of a settings file. Parse takes raw bytes,
 * ReadString looks up a section and key with a default, WriteString edits the document in place,
 * and Bytes gives the text back. Table-driven rows check lookup: names match in any case, blanks
 * are trimmed, matching quotes are stripped, values are cut to 1023 bytes and the first match
 * wins. They also check that a write changes as little as it can, and the rule that a lone CR ends
 * a line only when no LF follows later. Round trips check that Parse then Bytes returns the input
 * and that a write loses no other value.
 */
#include "IniFile.h"

#include <gtest/gtest.h>

#include <string>

namespace xkt {
namespace {

TEST(IniDocumentRead, FollowsTheProfileStringRules) {
    // 1100 bytes, so the "value cut to 1023" row drops 77 of them; no other row uses it.
    const std::string longValue(1100, 'x');
    struct Case {
        const char* what;
        std::string file;
        std::string section, key;
        std::string expected;  // the default is "DEF"
    } cases[] = {
        {"plain", "[S]\r\nk=v\r\n", "S", "k", "v"},
        {"LF-only file", "[S]\nk=v\nz=w\n", "S", "z", "w"},
        {"last line without end", "[S]\r\nk=v", "S", "k", "v"},
        {"section name in other case", "[valuesave]\r\nk=v\r\n", "ValueSave", "k", "v"},
        {"key name in other case", "[S]\r\nEDIT1_text=v\r\n", "S", "Edit1_Text", "v"},
        {"blanks around names and value", "  [ S ]  \r\n  k \t=  v w \t\r\n", "S", "k", "v w"},
        {"value after the first =", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
        {"empty value", "[S]\r\nk=\r\n", "S", "k", ""},
        {"double quotes stripped", "[S]\r\nk=\" a \"\r\n", "S", "k", " a "},
        {"single quotes stripped", "[S]\r\nk='a'\r\n", "S", "k", "a"},
        {"unlike quotes kept", "[S]\r\nk=\"a'\r\n", "S", "k", "\"a'"},
        {"lone quote kept", "[S]\r\nk=\"\r\n", "S", "k", "\""},
        {"empty quotes", "[S]\r\nk=\"\"\r\n", "S", "k", ""},
        {"value cut to 1023", "[S]\r\nk=" + longValue + "\r\n", "S", "k", std::string(1023, 'x')},
        {"bytes above 127 kept", "[S]\r\nk=\x8A\xE8\xF8\r\n", "S", "k", "\x8A\xE8\xF8"},
        {"missing key", "[S]\r\nk=v\r\n", "S", "other", "DEF"},
        {"missing section", "[T]\r\nk=v\r\n", "S", "k", "DEF"},
        {"key of another section", "[T]\r\nk=t\r\n[S]\r\nj=s\r\n", "S", "k", "DEF"},
        {"key before any section", "k=v\r\n[S]\r\n", "S", "k", "DEF"},
        {"empty file", "", "S", "k", "DEF"},
        {"first of two keys", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
        {"line without = is no key", "[S]\r\nk\r\n", "S", "k", "DEF"},
        {"commented key", "[S]\r\n;k=v\r\n", "S", "k", "DEF"},
        {"section after others", "[A]\r\nk=a\r\n\r\n[S]\r\nk=s\r\n", "S", "k", "s"},
        // Line ends as Windows' profile reader takes them: LF, and CR alone only where no LF
        // follows anywhere in the rest of the file.
        {"CR-only file", "[S]\rk=v\rz=w\r", "S", "z", "w"},
        {"CR-only, last line without end", "[S]\rk=v", "S", "k", "v"},
        {"CR-only after the last LF", "[T]\nx=1\n[S]\rk=v\r", "S", "k", "v"},
        {"CR before a later LF ends no line", "[S]\nk=v\rz=w\n", "S", "k", "v\rz=w"},
        {"no key behind such a CR", "[S]\nk=v\rz=w\n", "S", "z", "DEF"},
        {"CRs before LF trimmed as blanks", "[S]\r\r\nk= v \r\r\n", "S", "k", "v"},
    };
    // Every row parses its own file, so nothing carries from one row to the next, and SCOPED_TRACE
    // tags a failure with the row's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IniDocument::Parse(c.file).ReadString(c.section, c.key, "DEF"), c.expected);
    }
}

// The default is neither trimmed nor cut to 1023 as a stored value would be: with the key absent
// it comes back byte for byte, here 2004 bytes with blanks at both ends.
TEST(IniDocumentRead, DefaultComesBackUnchanged) {
    const std::string longDefault = "  " + std::string(2000, 'd') + "  ";
    EXPECT_EQ(IniDocument().ReadString("S", "k", longDefault), longDefault);
}

TEST(IniDocumentWrite, ChangesOnlyWhatItMust) {
    // Each row writes one key into section S and compares the whole resulting text, so a changed
    // line end, a respelled key or a moved comment fails it. In the line-break row each CR and
    // each LF becomes one blank: "a\r\nb=c\nd" gives "a  b=c d", with two blanks for the CR LF
    // pair.
    struct Case {
        const char* what;
        std::string before;
        std::string key, value;
        std::string after;  // section "S"
    } cases[] = {
        {"no file", "", "k", "v", "[S]\r\nk=v\r\n"},
        {"value replaced where it stands", "[S]\r\na=1\r\nk=old\r\nb=2\r\n", "k", "new",
         "[S]\r\na=1\r\nk=new\r\nb=2\r\n"},
        {"key keeps its spelling", "[s]\r\n  KEY = old \r\n", "key", "new", "[s]\r\nKEY=new\r\n"},
        {"LF line keeps its end", "[S]\nk=old\nz=1\n", "k", "new", "[S]\nk=new\nz=1\n"},
        {"key added at the end of its section", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "k", "v",
         "[S]\r\na=1\r\nk=v\r\n\r\n[T]\r\nb=2\r\n"},
        {"key added under a bare header", "[S]\r\n[T]\r\n", "k", "v", "[S]\r\nk=v\r\n[T]\r\n"},
        {"key added after an unterminated last line", "[S]\r\na=1", "k", "v",
         "[S]\r\na=1\r\nk=v\r\n"},
        {"section added at the end", "; note\r\n[T]\r\nb=2\r\n", "k", "v",
         "; note\r\n[T]\r\nb=2\r\n[S]\r\nk=v\r\n"},
        {"section added after an unterminated line", "[T]\nb=2", "k", "v",
         "[T]\nb=2\r\n[S]\r\nk=v\r\n"},
        {"first of two sections", "[S]\r\nk=1\r\n[S]\r\nk=2\r\n", "k", "v",
         "[S]\r\nk=v\r\n[S]\r\nk=2\r\n"},
        {"empty value", "[S]\r\nk=old\r\n", "k", "", "[S]\r\nk=\r\n"},
        {"line breaks in a value become blanks", "", "k", "a\r\nb=c\nd", "[S]\r\nk=a  b=c d\r\n"},
        {"comment with the key's name untouched", "[S]\r\n;k=c\r\n", "k", "v",
         "[S]\r\n;k=c\r\nk=v\r\n"},
        // A line ending in CR alone must not come to stand before an LF: it would no longer
        // end there. The lines before a new line get CR LF; those after it keep their CR.
        {"CR-only file: value replaced, CR kept", "[S]\rk=old\ra=1\r", "k", "new",
         "[S]\rk=new\ra=1\r"},
        {"CR-only file: key added", "[S]\ra=1\r", "k", "v", "[S]\r\na=1\r\nk=v\r\n"},
        {"CR-only file: later lines keep CR", "[S]\ra=1\r\r[T]\rb=2", "k", "v",
         "[S]\r\na=1\r\nk=v\r\n\r[T]\rb=2"},
        {"CR-only file: section added", "[T]\rb=2", "k", "v", "[T]\r\nb=2\r\n[S]\r\nk=v\r\n"},
        {"CR-only tail after LF lines", "[S]\na=1\n[T]\rb=2\r", "k", "v",
         "[S]\na=1\nk=v\r\n[T]\rb=2\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniDocument doc = IniDocument::Parse(c.before);
        doc.WriteString("S", c.key, c.value);
        EXPECT_EQ(doc.Bytes(), c.after);
    }
}

// The four files mix CR-only, LF and CR LF lines, a doubled CR and an unterminated last line; k
// goes into S and T, which exist, and into U, which is added at the end.
TEST(IniDocumentWrite, EveryOtherValueSurvivesAWriteWhateverTheLineEnds) {
    const std::string files[] = {
        "[S]\ra=1\rb=2\r[T]\rc=3\r",
        "[S]\ra=1\rb=2\r[T]\rc=3",
        "[T]\nc=3\n[S]\ra=1\rb=2\r",
        "[S]\r\na=1\nb=2\r\r[T]\rc=3\r",
    };
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        for (const char* section : {"S", "T", "U"}) {
            IniDocument doc = IniDocument::Parse(f);
            doc.WriteString(section, "k", "new");
            // Parsing the written bytes again checks the file as it would be read next time, not
            // the edited document's own state.
            const IniDocument back = IniDocument::Parse(doc.Bytes());
            EXPECT_EQ(back.ReadString(section, "k", ""), "new");
            EXPECT_EQ(back.ReadString("S", "a", ""), "1");
            EXPECT_EQ(back.ReadString("S", "b", ""), "2");
            EXPECT_EQ(back.ReadString("T", "c", ""), "3");
        }
    }
}

// The third write names section and key in other case: it finds the line the first write made,
// keeps that line's spelling and replaces only the value, so the file holds one Edit1_Text.
TEST(IniDocumentWrite, WrittenValueReadsBack) {
    IniDocument doc;
    doc.WriteString("ValueSave", "Edit1_Text", "CALL - REGISTER");
    doc.WriteString("ValueSave", "SpinEdit1_Value", "21");
    doc.WriteString("valuesave", "edit1_text", "UE-");
    EXPECT_EQ(doc.Bytes(), "[ValueSave]\r\nEdit1_Text=UE-\r\nSpinEdit1_Value=21\r\n");
    EXPECT_EQ(doc.ReadString("VALUESAVE", "EDIT1_TEXT", ""), "UE-");
}

// Parse followed by Bytes returns the input unchanged, whatever its line ends, stray CRs, bytes
// above 127 or control bytes, and the empty input stays empty.
TEST(IniDocumentParse, KeepsEveryByte) {
    const std::string files[] = {
        "",
        "\r\n",
        "[S]\r\nk=v\r\n",
        "mixed\nends\r\nand none",
        "lone\rcarriage\r\r\n",
        "\x8A\x9A\xE8 ; \xFF\x01\n\n\n",
    };
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        EXPECT_EQ(IniDocument::Parse(f).Bytes(), f);
    }
}

}  // namespace
}  // namespace xkt
