// The binary node form of XML in packs: any bytes read as a node record, and
// what was read, written and read again, comes back the same.
#include "fuzz_support.h"
#include "xml.h"

FUZZ_SEEDS(seeds)
{
    cXmlFile doc("root");
    cXmlNode* item = doc.root()->create_child("group\\phrase");
    item->create_attrib("name")->value = "player";
    item->create_attrib("text")->value = "Player";
    doc.root()->create_child("empty")->value = "text";
    cMemoryStream out;
    cXmlFile::SaveNodeBinary(&out, doc.root());
    seeds.Add("tree.bin", out);
    cMemoryStream leaf;
    cXmlNode single("leaf");
    cXmlFile::SaveNodeBinary(&leaf, &single);
    seeds.Add("leaf.bin", leaf);
}

FUZZ_TARGET(data, size)
{
    cMemoryStream input = FuzzStream(data, size);
    cXmlNode first;
    cXmlFile::LoadNodeBinary(&input, &first);
    cMemoryStream saved;
    FuzzCheck(cXmlFile::SaveNodeBinary(&saved, &first), "a node that was read can be written");
    saved.seek(0, SEEK_OFFSET_BEGIN);
    cXmlNode second;
    cXmlFile::LoadNodeBinary(&saved, &second);
    FuzzCheck(FuzzSameXml(&first, &second), "a written node reads back unchanged");
}
