#pragma once
// LevelBackground: the picture of the current stage behind the level
// screen, the star store and the board.  A plain form that loads a backdrop
// scene and puts the stage's texture on its "background" model; the form's
// name picks the variant: "hi" the sharp picture (level screen), "low" the
// blurred one (store, board), either followed by "_portrait" for the
// portrait layout of small screens.
//
//     LevelBackground* back = new LevelBackground("low_portrait", nullptr);
//     // scene "back_portrait", texture "match3_back_3_blurred_portrait" on stage 2
//     back->Run();
//
// The stage is the active profile's "global.currentStage" (stage 0 to 4
// show the pictures 1 to 5; a sixth stage would show picture 1 again).
#include <string>

#include "game_form.h"

class LevelBackground : public cGameForm {
public:
    LevelBackground(const std::string& name, cGameObject* parent);

    // The scene and the texture the form of that name shows on a stage.
    static std::string SceneName(const std::string& formName);
    static std::string TextureName(const std::string& formName, int stage);

protected:
    ~LevelBackground() override;
};
