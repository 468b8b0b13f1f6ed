// Properties of scene objects: text forms, word ids, the object's pinned
// words, the hooks for unbound words and the walks that set a word over a
// subtree.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game_object.h"
#include "support_scene.h"
#include "word_dictionary.h"

namespace {

// An object with one variable of each bound type.
struct Bound : public cGameObject {
    // RegisterValue ties a word to the member itself: SetVariable parses its text straight into
    // the variable and GetVariable formats the variable's current value. The members already hold
    // their initial values here, because member initialisers run before the constructor's body.
    Bound() : cGameObject("bound", nullptr)
    {
        properties().RegisterValue("flag", flag);
        properties().RegisterValue("count", count);
        properties().RegisterValue("bits", bits);
        properties().RegisterValue("speed", speed);
        properties().RegisterValue("place", place);
        properties().RegisterValue("tint", tint);
        properties().RegisterValue("label", label);
    }
    bool flag = false;
    int count = -1;
    unsigned int bits = 0;
    float speed = 0.f;
    cMatrix4x4 place;
    sColor tint;
    std::string label;
};

// The text is compared as a whole, with case and spaces counting: " 1" and "true " are false
// although they contain an accepted form. Reading back gives "true" or "false", so a flag set with
// "1" comes back as "true".
TEST(ObjectPropertyTest, BooleansAreTrueOnlyForOneAndTrue)
{
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"1", true}, {"true", true}, {"True", false}, {"TRUE", false}, {"yes", false},
                 {"0", false}, {"", false},   {" 1", false},   {"true ", false}};
    Bound o;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts from the opposite value, so a setter that left the flag alone would fail in every
        // case.
        o.flag = !c.value;
        o.properties().SetVariable("flag", c.text);
        EXPECT_EQ(c.value, o.flag);
        std::string back;
        o.properties().GetVariable("flag", back);
        EXPECT_EQ(c.value ? "true" : "false", back);
    }
}

// The prefix picks the base: "0x1A" is 16 + 10 = 26, and the leading zero makes "017" octal, 8 + 7
// = 15. Text without a number gives 0. Unsigned values are written as signed ones, so 0xFFFFFFFF
// comes back as "-1", and floats are written with six decimals.
TEST(ObjectPropertyTest, NumbersUseTheAutomaticBaseAndComeBackInTheirFormats)
{
    const struct {
        const char* word;
        const char* text;
        const char* back;
    } cases[] = {
        {"count", "0x1A", "26"},   {"count", "017", "15"},      {"count", "-3", "-3"},
        {"count", "0x20", "32"},   {"count", "010", "8"},       {"count", "xyz", "0"},
        {"bits", "0xFFFFFFFF", "-1"}, {"bits", "-1", "-1"},     {"bits", "0x80000000", "-2147483648"},
        {"speed", "2.5", "2.500000"}, {"speed", "1e-3", "0.001000"}, {"speed", "abc", "0.000000"},
        {"label", "any text", "any text"},
    };
    Bound o;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + "=" + c.text);
        o.properties().SetVariable(c.word, c.text);
        // None of the expected texts is "unchanged", so a read that wrote nothing shows up as a
        // failure.
        std::string back = "unchanged";
        o.properties().GetVariable(c.word, back);
        EXPECT_EQ(c.back, back);
    }
    // 0x80000000 is 2147483648, one more than a signed 32-bit int can hold, and it is written as
    // "-2147483648". Taken modulo 2^32 that text is 4294967296 - 2147483648 = 0x80000000 again, so
    // saving and loading keeps the top bit.
    o.properties().SetVariable("bits", "0x80000000");
    EXPECT_EQ(0x80000000u, o.bits);
    o.properties().SetVariable("bits", "-2147483648");
    EXPECT_EQ(0x80000000u, o.bits);  // the written text reads back to the same value
}

// The text puts alpha first while sColor's constructor takes it last. "80ff0000" is therefore
// alpha 0x80 = 128/255 with full red, and in "0.5 0.1 0.2 0.3" the 0.5 is the alpha. Hex digits
// may be of either case.
TEST(ObjectPropertyTest, ColoursReadHexOrFourFloatsAlphaFirst)
{
    const struct {
        const char* text;
        sColor value;
    } cases[] = {
        {"FF336699", sColor(0x33 / 255.f, 0x66 / 255.f, 0x99 / 255.f, 1.f)},
        {"80ff0000", sColor(1.f, 0.f, 0.f, 128 / 255.f)},
        {"0.5 0.1 0.2 0.3", sColor(0.1f, 0.2f, 0.3f, 0.5f)},
        {"0.5 0.25", sColor(0.25f, 1.f, 1.f, 0.5f)},  // missing components stay 1
        {"zz", sColor(1.f, 1.f, 1.f, 1.f)},           // no number: FFFFFFFF
    };
    Bound o;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        o.properties().SetVariable("tint", c.text);
        // The tolerance covers float rounding in the division by 255. One step of a colour byte is
        // about 0.0039, so a wrong digit still fails.
        EXPECT_NEAR(c.value.r, o.tint.r, 1e-6);
        EXPECT_NEAR(c.value.g, o.tint.g, 1e-6);
        EXPECT_NEAR(c.value.b, o.tint.b, 1e-6);
        EXPECT_NEAR(c.value.a, o.tint.a, 1e-6);
    }
    // The last case left the colour white, so it is set again. A colour is written as four floats,
    // alpha first, which is one of the two forms the setter reads.
    o.properties().SetVariable("tint", "0.5 0.1 0.2 0.3");
    std::string back;
    o.properties().GetVariable("tint", back);
    EXPECT_EQ("0.500000 0.100000 0.200000 0.300000", back);
}

// The twelve numbers fill the first three columns row by row, so 4 starts the second row and 10 11
// 12 is the translation. The fourth column is not part of the text: setting makes it 0 0 0 1 and
// reading leaves it out.
TEST(ObjectPropertyTest, MatricesAreTwelveNumbersWithAFixedFourthColumn)
{
    Bound o;
    // Filled with nines first, so the fixed column has to be written by the setter and cannot be
    // left over from a default matrix.
    o.place = cMatrix4x4(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    o.properties().SetVariable("place", "1 2 3 4 5 6 7 8 9 10 11 12");
    const cMatrix4x4 expected(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1);
    EXPECT_EQ(expected, o.place);
    std::string back;
    o.properties().GetVariable("place", back);
    EXPECT_EQ("1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 7.000000 8.000000 9.000000 "
              "10.000000 11.000000 12.000000",
              back);

    o.properties().SetVariable("place", "1 2");  // missing numbers read as 0
    // Nothing is kept from the previous setting, and the gaps are not filled from an identity
    // matrix: the second and third diagonal elements become 0. The last 1 belongs to the fixed
    // column.
    EXPECT_EQ(cMatrix4x4(1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), o.place);
}

// The position in the list is the expected id, so the order of the words matters. Both getNameId
// functions must agree, since ids taken from one are used with the other.
TEST(WordIdTest, PinnedWordsHoldTheirIdsAndNewWordsCountOnFromFourteen)
{
    const char* const pinned[] = {"sort",  "visible",   "opaque",      "light_rec", "collision",
                                  "3d",    "shader",    "filter",      "model",     "intensive",
                                  "alpha_blend", "on_delete", "on_input"};
    // Ids 0 to 12 are pinned and 13 is given to no word.
    for (int id = 0; id < 13; ++id) {
        SCOPED_TRACE(pinned[id]);
        EXPECT_EQ(id, cGameObject::getNameId(pinned[id]));
        EXPECT_EQ(id, PropertyCollection::getNameId(pinned[id]));
    }
    // A word met for the first time gets the number of words then held.
    const int first = cGameObject::getNameId("word-test-first");
    // The count is read after the word was added and so includes it. With only the thirteen pinned
    // words held, the new one is the fourteenth and gets id 14, which steps over 13.
    EXPECT_EQ(cWordDictionary::Get()->GetWordCount(), first);
    // Only a lower bound, since other tests in the same process may have added words before this
    // one.
    EXPECT_GE(first, 14);
    const int second = cGameObject::getNameId("word-test-second");
    EXPECT_EQ(first + 1, second);
    EXPECT_EQ(first, cGameObject::getNameId("word-test-first"));
    // FindWordId only looks a word up and answers -1 for one it does not hold; getNameId would
    // have added it.
    EXPECT_EQ(-1, cWordDictionary::Get()->FindWordId("never-asked-for"));
    // Two hundred further new words, to show that the gap at 13 is not filled later either.
    for (int i = 0; i < 200; ++i) {
        char word[32];
        std::snprintf(word, sizeof(word), "word-test-%d", i);
        EXPECT_NE(13, cGameObject::getNameId(word));
    }
}

// These words need no registration: the object parses and formats them itself, by the same rules
// as bound variables. "0x20" is 32, "010" is 8, and "TRUE" is not true.
TEST(ObjectPinnedWordTest, TheObjectHandlesItsOwnWords)
{
    cRootObject o("o");
    const struct {
        const char* word;
        const char* text;
        const char* back;
    } cases[] = {
        {"sort", "0x20", "32"},       {"sort", "010", "8"},          {"sort", "-7", "-7"},
        {"visible", "TRUE", "false"}, {"visible", "1", "true"},      {"visible", "true", "true"},
        {"opaque", "true", "true"},   {"opaque", "yes", "false"},
        {"light_rec", "1", "true"},   {"light_rec", "0", "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + "=" + c.text);
        o.properties().SetVariable(c.word, c.text);
        std::string back;
        o.properties().GetVariable(c.word, back);
        EXPECT_EQ(c.back, back);
        // Handled by the object: nothing is stored in the table.
        EXPECT_FALSE(o.properties().HasVariable(cGameObject::getNameId(c.word)));
    }
    o.properties().SetVariable("sort", "0x20");
    EXPECT_EQ(32, o.GetSort());
    o.properties().SetVariable("opaque", "1");
    o.properties().SetVariable("light_rec", "1");
    // The comparison is exact, 0x08 + 0x10 + 0x04 = 0x1C, so no other flag may be on. The object
    // is still visible here because the last "visible" case in the loop set it to true.
    EXPECT_EQ(0x08u | 0x10u | 0x04u, o.GetFlags());
    o.properties().SetVariable("visible", "TRUE");
    EXPECT_FALSE(o.IsVisible());
}

// A word with no binding is offered to the object first, then to its render component, and is
// stored as text in the property table only when neither takes it. HasVariable tells the outcomes
// apart: it is true only for the stored word.
TEST(ObjectPropertyHookTest, UnboundWordsGoToTheComponentThenToStoredText)
{
    OwnedObject<RenderedObject> owned(new RenderedObject("o", nullptr));
    RenderedObject& o = *owned;
    const int known = cGameObject::getNameId("hook-known");
    const int unknown = cGameObject::getNameId("hook-unknown");
    // An entry in hooked is what makes this test component answer for a word. "hook-unknown" gets
    // none, so it falls through to the table.
    o.render.hooked[known] = "initial";

    o.properties().SetVariable("hook-known", "abc");
    EXPECT_EQ("abc", o.render.hooked[known]);
    EXPECT_FALSE(o.properties().HasVariable(known));
    std::string text;
    o.properties().GetVariable("hook-known", text);
    EXPECT_EQ("abc", text);

    // Neither the object nor the component: kept as text.
    o.properties().SetVariable("hook-unknown", "xyz");
    EXPECT_TRUE(o.properties().HasVariable(unknown));
    text.clear();
    o.properties().GetVariable("hook-unknown", text);
    EXPECT_EQ("xyz", text);
    // Once stored, the word no longer reaches the hooks.
    o.render.setCalls.clear();
    o.properties().SetVariable("hook-unknown", "uvw");
    EXPECT_TRUE(o.render.setCalls.empty());

    // The object's own words never reach the component; "collision" is set
    // only, so reading it asks the component.
    o.render.setCalls.clear();
    o.properties().SetVariable("sort", "3");
    o.properties().SetVariable("collision", "");
    EXPECT_TRUE(o.render.setCalls.empty());
    // The entry is added only after "collision" was set, and the read must find it. Setting stops
    // at the object, while reading passes on to the component.
    o.render.hooked[cWordDictionary::WORD_COLLISION] = "from the component";
    text.clear();
    o.properties().GetVariable("collision", text);
    EXPECT_EQ("from the component", text);
}

// Reading an unknown word must leave no entry behind. A leftover entry would count as stored text,
// and a later SetVariable would then fill it instead of calling the hooks.
TEST(ObjectPropertyHookTest, AWordReadBeforeItWasSetStillReachesTheHooksWhenSet)
{
    OwnedObject<RenderedObject> owned(new RenderedObject("o", nullptr));
    RenderedObject& o = *owned;
    const int id = cGameObject::getNameId("hook-late");
    std::string text = "unchanged";
    o.properties().GetVariable(id, text);  // nobody knows it yet
    EXPECT_EQ("unchanged", text);
    // The component learns the word only after the failed read, so the setting below succeeds only
    // if the hooks are asked afresh.
    o.render.hooked[id] = "";
    o.properties().SetVariable(id, "value");
    EXPECT_EQ("value", o.render.hooked[id]);
    EXPECT_FALSE(o.properties().HasVariable(id));

    // The same for the object's set-only word: a search that read it on
    // every object must not swallow a later setting.
    cRootObject plain("plain");
    std::vector<cGameObject*> found;
    cRootObject parent("parent");
    plain.children().SetOwner(&parent, false);
    parent.children().FindObjectsRec(found, "collision", "");
    // The single match shows that the search did read the word, which the setting below depends
    // on.
    EXPECT_EQ(1u, found.size());
    plain.properties().SetVariable("collision", "");
    EXPECT_FALSE(plain.properties().HasVariable(cWordDictionary::WORD_COLLISION));
    // Both objects are locals, and parent, declared later, is destroyed first. The link is undone
    // here so that its destructor does not meet plain among its children.
    plain.children().SetOwner(nullptr, false);
}

// Binding a word that already has a value converts that value into the new variable. "xyz" has no
// number, so the int goes from 5 to 0, while the string takes the text as it is.
TEST(ObjectPropertyRegistrationTest, ALaterBindingTakesOverTheEarlierValue)
{
    struct Late : public cGameObject {
        Late() : cGameObject("late", nullptr) { }
        int number = 5;
        std::string text;
        float speed = 0.f;
    } o;
    o.properties().SetVariable("late-int", "xyz");
    o.properties().SetVariable("late-string", "xyz");
    o.properties().RegisterValue("late-int", o.number);
    o.properties().RegisterValue("late-string", o.text);
    EXPECT_EQ(0, o.number);
    EXPECT_EQ("xyz", o.text);

    // A second binding of the word wins and starts from the first one's value.
    o.properties().SetVariable("late-int", "2.75");
    float other = 0.f;
    o.properties().RegisterValue("late-int", other);
    EXPECT_EQ(2.f, other);
    o.properties().SetVariable("late-int", "9.5");
    EXPECT_EQ(9.5f, other);
    EXPECT_EQ(2, o.number);

    // Reading a word nothing set leaves the caller's text alone.
    std::string text = "kept";
    o.properties().GetVariable("late-never-set", text);
    EXPECT_EQ("kept", text);
}

// Binds words to member functions instead of variables. The getter fills its argument and the
// setter receives the parsed value; a null pointer in either place makes the word write-only or
// read-only.
struct Accessors : public cGameObject {
    Accessors() : cGameObject("accessors", nullptr)
    {
        properties().RegisterFunctions<Accessors, int>("acc-read-only", this, &Accessors::Get, nullptr);
        properties().RegisterFunctions<Accessors, int>("acc-write-only", this, nullptr, &Accessors::Set);
        properties().RegisterFunctions<Accessors, std::wstring>("acc-wide", this, &Accessors::GetWide,
                                                                &Accessors::SetWide);
    }
    void Get(int& v) { v = value; }
    void Set(const int& v) { value = v; }
    void GetWide(std::wstring& v) { v = wide; }
    void SetWide(const std::wstring& v) { wide = v; }
    int value = 42;
    std::wstring wide;
};

TEST(ObjectPropertyRegistrationTest, AccessorsMayBeReadOnlyOrWriteOnly)
{
    Accessors o;
    // With no setter the text is dropped: it neither changes the value nor hides the getter, which
    // still answers 42.
    o.properties().SetVariable("acc-read-only", "7");
    EXPECT_EQ(42, o.value);
    std::string text;
    o.properties().GetVariable("acc-read-only", text);
    EXPECT_EQ("42", text);

    o.properties().SetVariable("acc-write-only", "0x10");
    EXPECT_EQ(16, o.value);
    text = "kept";
    // With no getter the caller's string is left untouched, just as for a word nobody set.
    o.properties().GetVariable("acc-write-only", text);
    EXPECT_EQ("kept", text);

    // Wide text is converted to UTF-8 when read into a narrow string: U+0416 becomes the two bytes
    // D0 96. The z is no hex digit, so it ends the escape in both literals.
    o.properties().SetVariable("acc-wide", std::wstring(L"\x0416z"));
    EXPECT_EQ(std::wstring(L"\x0416z"), o.wide);
    o.properties().GetVariable("acc-wide", text);
    EXPECT_EQ("\xd0\x96z", text);
}

// The hook records IsEnabled() at the moment it is called. The list {false, true} therefore shows
// that the new state is already in place by then, and that each call of SetEnable runs the hook
// once.
TEST(ObjectPropertyTest, SetEnableCallsTheOwnersHook)
{
    struct Watch : public cGameObject {
        Watch() : cGameObject("watch", nullptr) { }
        void OnEnableUpdate() override { seen.push_back(IsEnabled()); }
        std::vector<bool> seen;
    } o;
    o.SetEnable(false);
    o.SetEnable(true);
    EXPECT_EQ((std::vector<bool>{false, true}), o.seen);
}

// With four arguments the second is an object name, and only objects of that name are set; with
// three arguments every object is set, the root included. The two "item" objects lie at different
// depths, so the walk has to go on below objects whose names do not match.
TEST(SetVariableRecTest, SetsTheWholeSubtreeOrOnlyTheNamedObjects)
{
    cRootObject root("root");
    cGameObject* a = new cGameObject("item", &root);
    cGameObject* b = new cGameObject("other", &root);
    cGameObject* deep = new cGameObject("item", new cGameObject("middle", b));
    const std::vector<cGameObject*> all = {&root, a, b, b->children()[0], deep};

    SetVariableRec(&root, "item", "rec-word", std::wstring(L"\x00e9"));
    for (cGameObject* o : all) {
        SCOPED_TRACE(o->GetName());
        std::string text;
        o->properties().GetVariable("rec-word", text);
        // Only a and deep are named "item". The wide U+00E9 reads back as the UTF-8 bytes C3 A9,
        // and the other objects leave the text empty.
        EXPECT_EQ(o->GetName() == "item" ? "\xc3\xa9" : "", text);
    }
    SetVariableRec(&root, "rec-word", "");
    SetVariableRec(&root, "rec-all", "v");
    for (cGameObject* o : all) {
        SCOPED_TRACE(o->GetName());
        // Starts as "x" because an unknown word would leave it alone: an empty result proves that
        // the empty value was really stored on each object.
        std::string text = "x";
        o->properties().GetVariable("rec-word", text);
        EXPECT_EQ("", text);
        o->properties().GetVariable("rec-all", text);
        EXPECT_EQ("v", text);
    }
}

// The setter deletes objects while SetVariableRec is still walking over them. With "self" the
// object being set goes; with "parent" its holder goes too, along with "after", a child of the
// same holder.
TEST(SetVariableRecTest, ASetterThatDeletesObjectsEndsTheWalkSafely)
{
    struct Killer : public cGameObject {
        Killer(const std::string& n, cGameObject* p) : cGameObject(n, p)
        {
            properties().RegisterFunctions<Killer, std::string>("rec-kill", this, nullptr, &Killer::Kill);
        }
        void Kill(const std::string& what)
        {
            // Any other text deletes nothing.
            if (what == "self")
                Delete();
            else if (what == "parent")
                Delete(GetParent());
        }
    };
    for (const char* what : {"self", "parent"}) {
        SCOPED_TRACE(what);
        // The tree is built anew for each case, since the setter removes part of it.
        cRootObject root("root");
        cGameObject* holder = new cGameObject("holder", &root);
        new Killer("k", holder);
        new cGameObject("after", holder);
        new cGameObject("sibling", &root);
        SetVariableRec(&root, "rec-kill", what);
        std::string text;
        // The sibling lies outside the holder and survives both cases. Finding the value on it
        // shows that the walk went on past the deleted objects.
        root.children().FindChild("sibling")->properties().GetVariable("rec-kill", text);
        EXPECT_EQ(what, text);
    }
}

}  // namespace
