// Typed parameter sets: any XML text read as a parameter set, the keys it
// defines looked up in every kind.
#include "fuzz_support.h"
#include "xml.h"
#include "xml_parameters.h"

FUZZ_SEEDS(seeds)
{
    cXmlFile doc("params");
    cXmlNode* match3 = doc.root()->create_child("match3");
    // The seed mixes the ways a value can be written: a bare attribute, looked up by its own name
    // as match3/score/forMatch3, and elements with a type, looked up by the element's path, as
    // match3/speed.
    match3->create_child("score")->create_attrib("forMatch3")->value = "30";
    cXmlNode* speed = match3->create_child("speed");
    speed->create_attrib("type")->value = "float";
    speed->create_attrib("value")->value = "1.5";
    cXmlNode* delay = match3->create_child("delay");
    delay->create_attrib("type")->value = "int";
    // A range instead of a single value, with a negative lower end and a hexadecimal upper end of
    // 16.
    delay->create_attrib("min")->value = "-2";
    delay->create_attrib("max")->value = "0x10";
    cXmlNode* name = doc.root()->create_child("sand")->create_child("name");
    name->create_attrib("type")->value = "XmlValueParameter_string";
    name->create_attrib("value")->value = "grains";
    doc.root()->create_child("hex")->create_attrib("value")->value = "0xff";
    cMemoryStream out;
    doc.Save(&out);
    seeds.Add("params.xml", out);
}

FUZZ_TARGET(data, size)
{
    cMemoryStream input = FuzzStream(data, size);
    cXmlFile doc;
    if (!doc.Load(&input))
        return;
    XmlParameterContainer params;
    params.Load(doc.root(), "");
    // The same container is loaded twice, so the second read meets a set that is already filled.
    params.Load(doc.root(), "again");
    // Every key is asked for as all three kinds whatever its type, so a string such as "grains" is
    // also read as a number, and inputs without these keys exercise the lookup of a missing one.
    for (const char* key : {"match3/score/forMatch3", "match3/speed", "match3/delay", "sand/name", "hex/value"}) {
        params.GetInt(key);
        params.GetFloat(key);
        params.GetString(key);
    }
}
