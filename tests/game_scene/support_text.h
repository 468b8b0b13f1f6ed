#pragma once
// Test helpers for the text objects: the system's DejaVu font as a font
// resource, and a drawing fixture with fonts and text boxes.
//
//     class MyTest : public TextSceneTest {};
//     TEST_P(MyTest, Shows) {
//         cGameObject* form = Load("<scene><text name=\"t\" model=\"boxes.wide\" font_id=\"0\""
//                                  " text=\"abc\"/></scene>");
//         sViewImage frame;
//         DrawFrame(frame, "my_text.png");
//     }
//
// The fixture's view is 256 x 256 pixels under the default camera (world
// (x, y) is pixel (x + 128, 128 - y)).  Bitmap fonts: id 0 the grid font of
// support_fonts.h (exact metrics: cells 10 wide and 20 high, line height 24,
// space 5), id 1 the baked "test_sans".  TrueType: "dejavu" (resource names
// are lower case).  Text boxes (white quads of the "boxes" scene, centred on
// the origin): "wide" 200 x 40, "small" 60 x 24, "tall" 120 x 60.
#include <string>

#include "graphics_text.h"
#include "scratch_dir.h"
#include "support_fonts.h"
#include "support_render.h"

// The DejaVu Sans file of the system's fonts (fonts-dejavu-core).
std::string DejaVuFile();
// Links the file into `dir` as "<name>.ttf", so that mounting the folder
// gives the font resource `name`.
bool LinkDejaVu(const std::string& dir, const std::string& name = "dejavu");

class TextSceneTest : public SceneRenderTest {
protected:
    TextSceneTest() { m_viewSize = 256; }
    void SetUp() override;
    void TearDown() override;

    cGraphicsText* m_text = nullptr;

private:
    ScratchDir m_fonts{"text_fonts"};
};
