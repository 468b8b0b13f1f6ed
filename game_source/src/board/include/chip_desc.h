#pragma once
// cChipDesc: what belongs to each chip colour: the names of its models and
// textures and the colour of its crystal's trail.  Read once from the XML
// resource "chip_desc", the first time anybody asks:
//
//     <chip_desc>
//       <chip type="red" crystal_trail_color="FFFF4020"/>          hexadecimal AARRGGBB
//       <chip type="green" crystal_trail_color="1 0.2 1 0.3"/>     decimal a r g b
//     </chip_desc>
//
// Element names are not looked at; an entry without "type" is skipped.  A
// colour the resource leaves out gets a record with empty names and a
// white, opaque trail.
//
//     const sChipDesc* red = Singletone<cChipDesc>::instance()->Find(CHIP_RED);
//     res_ptr<cSceneResource> chips("chips");
//     chips->get_by_name("chips/" + red->m_chipModel, nullptr);    // chips/redchip
#include <map>
#include <string>

#include "chip_color.h"
#include "math_lib.h"
#include "singleton.h"

class cXmlNode;

// One colour's names.
struct sChipDesc {
    std::string m_name;                // "red"
    std::string m_chipModel;           // "redchip"
    std::string m_crystalChipModel;    // "redchip_cry": the chip while it carries a crystal
    std::string m_crystalModel;        // "redcrystal": a crystal flying to the receiver
    std::string m_crystalPointTexture; // "crystal_point_red"
    sColor m_trailColor{1.f, 1.f, 1.f, 1.f};

    // Sets the name and the four names made from it (the colour stays).
    void Init(const std::string& name);
};

class cChipDesc : public Singletone<cChipDesc> {
public:
    // The colours 0..7 by name, in colour order.
    static const char* const kColorNames[8];

    // Reads "chip_desc" (eight default records without it).
    cChipDesc();
    ~cChipDesc() override;

    // Replaces the table by what a document's root element holds.
    void Load(const cXmlNode* root);

    // The record of a colour 0..7, null for any other value (an empty cell).
    const sChipDesc* Find(int colour) const;
    // The colour's name ("red" ... "steel"); empty for any other value.
    std::string GetName(int colour) const;

    // The trail colour of an attribute's text (see the top of the file).
    static sColor ReadTrailColor(const char* text);

    // Indexed by eChipColor 0..7; pointing into m_byName.
    sChipDesc* m_desc[8] = {};
    // Every record read, by colour name (also names that are no colour).
    std::map<std::string, sChipDesc> m_byName;
};
