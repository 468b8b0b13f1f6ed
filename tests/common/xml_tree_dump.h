/*
 * Builds the string depth first, taking a node's name, attributes, value and children in that
 * order and calling itself for each child, so equal content in equal order gives equal strings.
 */
#pragma once
// A one-line picture of an XML tree for comparisons:
// name(attr=value,...){text}[child,...]
#include <string>

#include "xml.h"

inline std::string DumpTree(const cXmlNode* n)
{
    // A null root still yields text, so a comparison fails readably.
    if (!n)
        return "<null>";
    std::string out = n->name;
    if (n->first_attrib()) {
        out += "(";
        for (const cXmlNode* a = n->first_attrib(); a; a = a->next()) {
            out += a->name + "=" + a->value;
            if (a->next())
                out += ",";
        }
        out += ")";
    }
    if (!n->value.empty())
        out += "{" + n->value + "}";
    if (n->first_child()) {
        out += "[";
        for (const cXmlNode* c = n->first_child(); c; c = c->next()) {
            out += DumpTree(c);
            if (c->next())
                out += ",";
        }
        out += "]";
    }
    return out;
}
