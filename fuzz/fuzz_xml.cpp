// XML text: the reader on any bytes, and for what it accepts, the writer:
// a document saved and read again is the document that was read, and whole.
#include "fuzz_support.h"
#include "xml.h"


FUZZ_SEEDS(seeds)
{
    // The values hold quotes, an ampersand, angle brackets, tabs and line breaks, which the writer
    // has to keep apart from markup.
    cXmlFile doc("config");
    cXmlNode* item = doc.root()->create_child("config\\item");
    item->create_attrib("id")->value = "music & \"sound\"";
    item->create_attrib("value")->value = "line one\nline two\r\n<three>";
    cXmlNode* text = doc.root()->create_child("text");
    text->value = " padded\ttext &#xA; with a line\nfeed ";
    doc.root()->create_child("empty");
    cXmlNode* deep = doc.root();
    // Forty nested levels with a value only at the innermost one exercise depth in the reader and
    // the writer.
    for (int i = 0; i < 40; ++i)
        deep = deep->create_child("level");
    deep->value = "bottom";
    cMemoryStream out;
    doc.Save(&out);
    seeds.Add("document.xml", out);

    cXmlFile phrases("root");
    cXmlNode* group = phrases.root()->create_child("group");
    group->create_attrib("name")->value = "texts";
    cXmlNode* phrase = group->create_child("group\\group\\phrase");
    phrase->create_attrib("name")->value = "player";
    phrase->create_attrib("text")->value = "Player \xC3\xA9\xE2\x82\xAC";
    cMemoryStream texts;
    phrases.Save(&texts);
    seeds.Add("texts.xml", texts);
    // Unlike the saved documents this one is written by hand, with a byte order mark, a comment,
    // character references and text beside a child.
    seeds.Add("dialect.xml", std::string("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><r a=\"1&amp;2\" b=\"&#65;\">t<c/></r>"));
}

FUZZ_TARGET(data, size)
{
    cMemoryStream input = FuzzStream(data, size);
    cXmlFile first;
    // A refused text, or one whose root has no name, ends the run here: the round trip is promised
    // only for named documents.
    if (!first.Load(&input) || first.root()->name.empty())
        return;
    cMemoryStream saved;
    FuzzCheck(first.Save(&saved), "a document that was read can be saved");
    // Saving leaves the stream at its end, so it is rewound before the second load.
    saved.seek(0, SEEK_OFFSET_BEGIN);
    cXmlFile second;
    FuzzCheck(second.Load(&saved), "a saved document reads back");
    FuzzCheck(!second.IsTruncated(), "a saved document reads back whole");
    FuzzCheck(FuzzSameXml(first.root(), second.root()), "a saved document reads back unchanged");
}
