/*
 * Builds a mask's square cell pattern from XML rows, the first non-empty row fixing the side, and
 * empties the mask when the result is not square.
 */
#include "mask.h"

#include <string>

#include "xml.h"

void cMask::LoadFromXml(const cXmlNode* node)
{
    if (node == nullptr)
        return;
    bool valid = true;
    // Counting continues from earlier contents: three more rows read into a 3x3 mask make 6
    // against side 3, so it is emptied.
    std::size_t rows = m_side != 0 ? m_cells.size() / m_side : 0;
    for (const cXmlNode* row = node->first_child(); row != nullptr; row = row->next()) {
        const cXmlNode* val = row->find_attrib("val");
        const std::string text = val != nullptr ? val->value : std::string();
        if (m_side == 0)
            m_side = static_cast<uint32_t>(text.size());
        else if (text.size() != m_side)
            valid = false;
        if (m_side != 0 && text.size() == m_side) {
            for (char c : text)
                m_cells.push_back(c == '1' || c == 'X' || c == 'x');
            ++rows;
        }
    }
    if (!valid || rows != m_side) {
        m_side = 0;
        m_cells.clear();
    }
}
