/*
 * Checks string splitting and the property system, from the text forms of single values up to a
 * collection that ties names to variables or accessor functions. Setting a name parses text into
 * whatever is bound to it, and getting a name turns the current value back into text. Binding a
 * name that already has a value passes that value on to the new variable or setter, so a setting
 * may be stored before its owner registers. The last test works on the value holders directly,
 * without a collection.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "property.h"
#include "stderr_capture.h"
#include "string_utils.h"

namespace {

// ---------------------------------------------------------------------------
// split
// ---------------------------------------------------------------------------

struct SplitCase {
    const char* text;
    const char* delimiters;
    // The pieces expected from the text, without the element already in the output.
    std::vector<std::string> tokens;
};

// Each character of the delimiter list separates by itself, so "a b,c;;d" with " ,;" gives a, b, c
// and d. Empty pieces between neighbouring delimiters are dropped, and an empty list leaves the
// text whole.
TEST(SplitTest, AppendsEveryRunWithoutDelimiters)
{
    const SplitCase cases[] = {
        {"ipad;retina", ";", {"ipad", "retina"}},
        {";;ipad;;;retina;", ";", {"ipad", "retina"}},
        {"", ";", {}},
        {";;;", ";", {}},
        {"one", ";", {"one"}},
        {"a b,c;;d", " ,;", {"a", "b", "c", "d"}},
        {" ,a, ", " ,", {"a"}},
        {"a;b", "", {"a;b"}},
        {"x", "x", {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\" delimiters \"" + c.delimiters + "\"");
        // Starts with an element to show that split adds to the vector and does not clear it.
        std::vector<std::string> out = {"kept"};
        utils::split(c.text, c.delimiters, out);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
        EXPECT_EQ(expected, out);
    }
}

TEST(SplitTest, WideTextSplitsTheSameWay)
{
    // A hex escape runs until the first character that is not a hex digit, so the spaces after the
    // escapes in the text also end them.
    std::vector<std::wstring> out = {L"kept"};
    utils::split(std::wstring(L"  \x0416\x0443 k\x00e9  z "), std::wstring(L" "), out);
    EXPECT_EQ((std::vector<std::wstring>{L"kept", L"\x0416\x0443", L"k\x00e9", L"z"}), out);
}

// ---------------------------------------------------------------------------
// Text forms
// ---------------------------------------------------------------------------

TEST(PropertyTextTest, ReadsIntegersWithAutomaticBase)
{
    struct Case {
        const char* text;
        int value;
    };
    // The prefix picks the base: "017" is octal, 1 * 8 + 7 = 15. Reading stops at the first
    // character that does not fit, so "08" gives 0 because 8 is no octal digit, and "12abc" gives
    // 12. Values out of range are held at INT_MAX or INT_MIN.
    const Case cases[] = {
        {"0x1F", 31},   {"0X1a", 26},       {"017", 15},          {"-3", -3},       {"  42", 42},
        {"+7", 7},      {"12abc", 12},      {"abc", 0},           {"", 0},          {"08", 0},
        {"-0x10", -16}, {"2147483647", INT_MAX}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A value that no case expects, so text without a number has to write 0 and may not leave
        // the variable alone.
        int value = 12345;
        property_text::FromText(c.text, value);
        EXPECT_EQ(c.value, value);
    }
}

// Values with the top bit set are written as negative numbers: 0x80000000 becomes "-2147483648",
// and reading that back yields the same bits. Text saved this way therefore has to be read by code
// that accepts a minus sign for unsigned values.
TEST(PropertyTextTest, UnsignedIntegersRoundTripThroughSignedText)
{
    struct Case {
        const char* text;
        unsigned int value;
        const char* written;
    };
    const Case cases[] = {
        {"0xFFFFFFFF", 0xFFFFFFFFu, "-1"},
        {"-1", 0xFFFFFFFFu, "-1"},
        {"0x80000000", 0x80000000u, "-2147483648"},
        {"010", 8u, "8"},
        {"0x1FFFFFFFF", 0xFFFFFFFFu, "-1"},
        {"junk", 0u, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned int value = 7;
        property_text::FromText(c.text, value);
        EXPECT_EQ(c.value, value);
        std::string text;
        property_text::ToText(value, text);
        EXPECT_EQ(c.written, text);
        unsigned int back = 7;
        property_text::FromText(text, back);
        EXPECT_EQ(value, back);
    }
}

// The match is exact, with no trimming and no change of case, so " 1" and "True" are both false.
// Text that is not recognised sets the variable to false and does not keep its old value.
TEST(PropertyTextTest, ReadsBooleansOnlyFromOneOrTrue)
{
    struct Case {
        const char* text;
        bool value;
    };
    const Case cases[] = {
        {"true", true},   {"1", true},    {"True", false}, {"TRUE", false}, {"yes", false},
        {"false", false}, {"0", false},   {"", false},     {" 1", false},   {"1 ", false},
        {"01", false},    {"truex", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected value, so the call has to write in both
        // directions.
        bool value = !c.value;
        property_text::FromText(c.text, value);
        EXPECT_EQ(c.value, value);
    }
    std::string text;
    property_text::ToText(true, text);
    EXPECT_EQ("true", text);
    property_text::ToText(false, text);
    EXPECT_EQ("false", text);
}

TEST(PropertyTextTest, FloatsVectorsAndMatrices)
{
    float f = 1.f;
    property_text::FromText("0.25", f);
    EXPECT_FLOAT_EQ(0.25f, f);
    // Reading stops at the "x" after the exponent, which leaves -1.5 * 100.
    property_text::FromText("-1.5e2xyz", f);
    EXPECT_FLOAT_EQ(-150.f, f);
    property_text::FromText("none", f);
    EXPECT_EQ(0.f, f);
    std::string text;
    property_text::ToText(0.7f, text);
    EXPECT_EQ("0.700000", text);
    property_text::ToText(-2.f, text);
    EXPECT_EQ("-2.000000", text);

    // The nines make it visible when a component is not written.
    cVector3d v(9.f, 9.f, 9.f);
    property_text::FromText("1 -2.5 3", v);
    EXPECT_EQ(cVector3d(1.f, -2.5f, 3.f), v);
    property_text::FromText("4 5", v);  // what cannot be read is 0
    EXPECT_EQ(cVector3d(4.f, 5.f, 0.f), v);
    property_text::ToText(cVector3d(1.f, 2.f, 0.5f), text);
    EXPECT_EQ("1.000000 2.000000 0.500000", text);

    // The nines fill the fourth column, which is not part of the text: twelve numbers are written,
    // three for each row.
    cMatrix4x4 m(1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9, 10, 11, 12, 9);
    property_text::ToText(m, text);
    EXPECT_EQ("1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 7.000000 8.000000 9.000000 "
              "10.000000 11.000000 12.000000",
              text);
    cMatrix4x4 read;
    property_text::FromText(text, read);
    // Reading sets the fourth column to 0, 0, 0, 1 whatever the written matrix held there, so the
    // nines do not survive the round trip.
    const float full[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(full[i], read.m[i]) << "element " << i;
    // Six numbers fill the first two rows. The remaining six become 0, so element 10 is 0 and not
    // the 1 of an identity matrix, and nothing stays from the previous read.
    property_text::FromText("2 0 0  0 2 0", read);
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], read.m[i]) << "element " << i;
}

TEST(PropertyTextTest, ColoursFromHexOrFourNumbers)
{
    struct Case {
        const char* text;
        sColor value;  // r, g, b, a
    };
    // Both forms put alpha first, unlike the constructor. "80FF8000" is alpha 80, red FF, green 80
    // and blue 00, and a short "ff" fills just the lowest byte, giving blue with alpha 0. In the
    // number form missing components become 1, so "0.5 0.2" is alpha 0.5, red 0.2 and full green
    // and blue. Text that cannot be read gives opaque white.
    const Case cases[] = {
        {"FF0000FF", sColor(0.f, 0.f, 1.f, 1.f)},
        {"80FF8000", sColor(1.f, 128.f / 255.f, 0.f, 128.f / 255.f)},
        {"0x00000000", sColor(0.f, 0.f, 0.f, 0.f)},
        {"ff", sColor(0.f, 0.f, 1.f, 0.f)},
        {"zz", sColor(1.f, 1.f, 1.f, 1.f)},
        {"", sColor(1.f, 1.f, 1.f, 1.f)},
        {"0.5 1 0 0.25", sColor(1.f, 0.f, 0.25f, 0.5f)},
        {"0.5 0.2", sColor(0.2f, 1.f, 1.f, 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No case expects 0.3, so each component has to be written.
        sColor value(0.3f, 0.3f, 0.3f, 0.3f);
        property_text::FromText(c.text, value);
        EXPECT_FLOAT_EQ(c.value.r, value.r);
        EXPECT_FLOAT_EQ(c.value.g, value.g);
        EXPECT_FLOAT_EQ(c.value.b, value.b);
        EXPECT_FLOAT_EQ(c.value.a, value.a);
    }
    std::string text;
    property_text::ToText(sColor(1.f, 0.f, 0.25f, 0.5f), text);
    EXPECT_EQ("0.500000 1.000000 0.000000 0.250000", text);  // alpha first
}

TEST(PropertyTextTest, WideStringsTravelAsUtf8)
{
    std::wstring wide;
    // The two bytes C3 A9 become the one wide character 00E9; the other direction below turns 0416
    // into D0 96.
    property_text::FromText("k\xc3\xa9", wide);
    EXPECT_EQ(L"k\x00e9", wide);
    std::string text;
    property_text::ToText(std::wstring(L"\x0416"), text);
    EXPECT_EQ("\xd0\x96", text);
}

// ---------------------------------------------------------------------------
// The collection
// ---------------------------------------------------------------------------

TEST(PropertyCollectionTest, PlainNamesStoreText)
{
    PropertyCollection props;
    std::string text = "untouched";
    // A missing name returns false and leaves the caller's string alone, so callers can put a
    // default there first.
    EXPECT_FALSE(props.Get("prop_test.missing", text));
    EXPECT_EQ("untouched", text);

    props.Set("prop_test.link", "http://example.org/a b");
    EXPECT_TRUE(props.Get("prop_test.link", text));
    EXPECT_EQ("http://example.org/a b", text);
    // An empty text is a stored value, so Get returns true and overwrites the string, unlike for a
    // missing name.
    props.Set("prop_test.link", "");
    EXPECT_TRUE(props.Get("prop_test.link", text));
    EXPECT_EQ("", text);

    // By id, and an entry made without a holder gets a store on Set.
    const int id = PropertyCollection::getNameId("prop_test.empty_entry");
    // Entry creates the slot but no holder. HasEntry is then true while GetValue is null and Get
    // still fails, so having an entry does not mean having a value.
    props.Entry(id);
    EXPECT_TRUE(props.HasEntry(id));
    EXPECT_EQ(nullptr, props.GetValue(id));
    text = "untouched";
    EXPECT_FALSE(props.Get(id, text));
    EXPECT_EQ("untouched", text);
    props.Set(id, "now set");
    EXPECT_TRUE(props.Get("prop_test.empty_entry", text));
    EXPECT_EQ("now set", text);

    // Two collections do not share values.
    PropertyCollection other;
    EXPECT_FALSE(other.Get("prop_test.link", text));
}

TEST(PropertyCollectionTest, RegisterValueTakesStoredTextIntoVariable)
{
    struct Case {
        const char* stored;  // nullptr: nothing stored before registration
        int intValue;
        bool boolValue;
        const char* stringValue;
    };
    const Case cases[] = {
        {"0x1A", 26, false, "0x1A"},
        {"017", 15, false, "017"},
        {"1", 1, true, "1"},
        {"true", 0, true, "true"},
        {"xyz", 0, false, "xyz"},
        {nullptr, 55, true, "initial"},
    };
    // The same text is stored under three names and parsed by the type of each variable: "017"
    // gives 15 as int, false as bool and "017" as string. Without stored text the variables keep
    // their own initial values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(nothing stored)");
        PropertyCollection props;
        if (c.stored != nullptr) {
            props.Set("prop_test.i", c.stored);
            props.Set("prop_test.b", c.stored);
            props.Set("prop_test.s", c.stored);
        }
        int i = 55;
        bool b = true;
        std::string s = "initial";
        props.RegisterValue("prop_test.i", i);
        props.RegisterValue("prop_test.b", b);
        props.RegisterValue("prop_test.s", s);
        EXPECT_EQ(c.intValue, i);
        EXPECT_EQ(c.boolValue, b);
        EXPECT_EQ(c.stringValue, s);
    }
}

TEST(PropertyCollectionTest, BoundVariableIsReadAndWrittenThroughTheName)
{
    PropertyCollection props;
    int width = 320;
    bool window = true;
    float volume = 0.f;
    props.RegisterValue("prop_test.width", width);
    props.RegisterValue("prop_test.window", window);
    props.RegisterValue("prop_test.volume", volume);

    // Text forms apply here too: "0x400" is 4 * 256 = 1024, and "True" turns the window flag off
    // because it is not exactly "true".
    props.Set("prop_test.width", "0x400");
    props.Set("prop_test.window", "True");
    props.Set("prop_test.volume", "0.5");
    EXPECT_EQ(1024, width);
    EXPECT_FALSE(window);
    EXPECT_FLOAT_EQ(0.5f, volume);

    // Changed directly and not through the collection. Get has to read the variable at the time of
    // the call, not a copy of the last text set.
    width = -7;
    window = true;
    std::string text;
    EXPECT_TRUE(props.Get("prop_test.width", text));
    EXPECT_EQ("-7", text);
    EXPECT_TRUE(props.Get("prop_test.window", text));
    EXPECT_EQ("true", text);
    EXPECT_TRUE(props.Get("prop_test.volume", text));
    EXPECT_EQ("0.500000", text);

    // A second binding of the name takes the first variable's value and is
    // the one in force afterwards.
    int second = 0;
    props.RegisterValue("prop_test.width", second);
    EXPECT_EQ(-7, second);
    props.Set("prop_test.width", "5");
    EXPECT_EQ(5, second);
    // The first variable is no longer attached, so it keeps its value.
    EXPECT_EQ(-7, width);
}

// An object with the accessor shapes that RegisterFunctions takes: getters fill a reference,
// setters receive a const reference. The data is public so that tests can change it behind the
// collection's back.
class Mixer {
public:
    void GetVolume(float& v) { ++gets; v = volume; }
    void SetVolume(const float& v) { ++sets; volume = v; }
    void GetMuted(bool& v) { v = muted; }
    void SetMuted(const bool& v) { muted = v; }
    void SetLabel(const std::string& v) { label = v; }
    float volume = 0.25f;
    bool muted = false;
    std::string label;
    int gets = 0;
    // Shows that registration with stored text calls the setter once.
    int sets = 0;
};

TEST(PropertyCollectionTest, RegisterFunctionsCallsGetterAndSetter)
{
    PropertyCollection props;
    Mixer mixer;
    props.Set("prop_test.music", "0.7");
    props.RegisterFunctions("prop_test.music", &mixer, &Mixer::GetVolume, &Mixer::SetVolume);
    EXPECT_FLOAT_EQ(0.7f, mixer.volume);  // the stored text went through the setter
    EXPECT_EQ(1, mixer.sets);

    props.Set("prop_test.music", "0.125");
    EXPECT_FLOAT_EQ(0.125f, mixer.volume);
    // Bypasses the setter, so the text below can come from the getter alone.
    mixer.volume = 0.5f;
    std::string text;
    EXPECT_TRUE(props.Get("prop_test.music", text));
    EXPECT_EQ("0.500000", text);

    // Nothing stored before: the setter is not called at registration.
    props.RegisterFunctions<Mixer, bool>("prop_test.muted", &mixer, &Mixer::GetMuted, &Mixer::SetMuted);
    props.Set("prop_test.muted", "1");
    EXPECT_TRUE(mixer.muted);
    EXPECT_TRUE(props.Get("prop_test.muted", text));
    EXPECT_EQ("true", text);

    // Replacing a bound value by functions hands over the variable's value.
    int level = 3;
    props.RegisterValue("prop_test.music", level);  // "0.500000" read as int
    // The value is handed over as text, and reading "0.500000" as an integer stops at the dot.
    EXPECT_EQ(0, level);
    float f = 0.9f;
    props.RegisterValue("prop_test.music2", f);
    // The same handover towards functions: 0.9 leaves the variable as text and reaches the mixer
    // through its setter.
    props.RegisterFunctions("prop_test.music2", &mixer, &Mixer::GetVolume, &Mixer::SetVolume);
    EXPECT_FLOAT_EQ(0.9f, mixer.volume);
}

TEST(PropertyCollectionTest, OneSidedAccessors)
{
    PropertyCollection props;
    Mixer mixer;
    mixer.volume = 0.3f;
    // The template arguments are written out because nullptr has no type to deduce them from.
    // Without a setter, Set changes nothing and Get keeps reporting the getter's value.
    props.RegisterFunctions<Mixer, float>("prop_test.read_only", &mixer, &Mixer::GetVolume, nullptr);
    props.Set("prop_test.read_only", "0.9");
    EXPECT_FLOAT_EQ(0.3f, mixer.volume);
    std::string text;
    props.Get("prop_test.read_only", text);
    EXPECT_EQ("0.300000", text);

    props.Set("prop_test.write_only", "first");
    props.RegisterFunctions<Mixer, std::string>("prop_test.write_only", &mixer, nullptr, &Mixer::SetLabel);
    EXPECT_EQ("first", mixer.label);
    props.Set("prop_test.write_only", "second");
    EXPECT_EQ("second", mixer.label);
    text = "caller's";
    // True here means that the name has a holder, not that text was written. Without a getter the
    // caller's string stays as it was, so the result alone does not prove that a value was read.
    EXPECT_TRUE(props.Get("prop_test.write_only", text));
    EXPECT_EQ("caller's", text);

    // A holder without an object does nothing.
    props.RegisterFunctions<Mixer, float>("prop_test.no_object", nullptr, &Mixer::GetVolume, &Mixer::SetVolume);
    props.Set("prop_test.no_object", "1");
    text = "caller's";
    props.Get("prop_test.no_object", text);
    EXPECT_EQ("caller's", text);
}

TEST(PropertyValueTest, NativeFormCopiesOnlyIntoEnoughMemory)
{
    int variable = 0;
    // The holder works on the variable through its address, so the variable has to outlive it.
    PropertyValueModifier<int> holder(&variable);
    const int in = 0x12345678;
    holder.Set(&in, sizeof(in));
    EXPECT_EQ(in, variable);
    int out = 0;
    holder.Get(&out, sizeof(out));
    EXPECT_EQ(in, out);

    bool flag = false;
    PropertyValueModifier<bool> boolHolder(&flag);
    const unsigned char byte = 2;  // any non-zero byte is true
    // A single byte is enough for a bool and is turned into true or false, not copied as a raw 2.
    boolHolder.Set(&byte, 1);
    EXPECT_TRUE(flag);

    // Started before the refused calls so that their messages are caught.
    StderrCapture capture;
    // Two bytes are too few for an int. The size is checked before copying, so neither the
    // variable nor the short buffer below is partly overwritten; a null source is refused even
    // with a size of 4.
    const uint16_t small = 1;
    holder.Set(&small, sizeof(small));
    holder.Set(nullptr, 4);
    int16_t tooSmall = 0;
    holder.Get(&tooSmall, sizeof(tooSmall));
    const std::string log = capture.Text();
    EXPECT_EQ(in, variable);
    EXPECT_EQ(0, tooSmall);
    // Looks for one error message in the output, without fixing its wording or how many there are.
    EXPECT_NE(std::string::npos, log.find("Error"));

    // The text store has no native form.
    PropertyValueStore store("text");
    char bytes[8] = "abcdefg";
    // The raw memory calls leave both sides unchanged: the store keeps "text" and the buffer keeps
    // its letters. The store's content is reached through the string overload of Get.
    store.Set("other", 5);
    store.Get(bytes, sizeof(bytes));
    EXPECT_STREQ("abcdefg", bytes);
    std::string text;
    store.Get(text);
    EXPECT_EQ("text", text);
}

}  // namespace
