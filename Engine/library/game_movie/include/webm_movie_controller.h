#pragma once
// WebmMovieController: plays one WebM movie inside a scene.  It holds the
// movie resource and, when there is one, its alpha movie (the resource named
// like the movie with "_alpha" appended, whose luma becomes the alpha
// channel), a sound player that plays the movie's sound track on the sound
// thread, and the texture the current frame is decoded into.  Each frame it
// keeps the picture abreast of the sound, decodes the frame that is due and
// has its display draw it.
//
//     WebmMovieController controller;
//     controller.SetDisplay(&display);     // before LoadMovie: the display learns the size
//     controller.LoadMovie("intro");       // + "intro_alpha" when it exists
//     controller.SetLoop(true);
//     controller.Play();                   // sound and picture from the start
//     ...each frame: controller.Update(dt); controller.Render(colour);
//
// The playback's state (its read record, which holds its opened stream) is
// the sound player's while there is one (a movie with sound on a running
// sound device), else the controller's own; the alpha movie always has its
// own.  The picture's clock moves by each frame's dt and, while the sound
// plays, is pulled up to the sound's time whenever it lags.  The alpha
// movie follows the colour movie picture for picture (its decoder is
// brought to the colour picture's number, whatever the key frames of the
// two), so the two pictures of a frame always belong together.  A looping movie with sound starts its sound again
// when the picture wraps to its start: restarting the sound opens a new
// stream, picture included, so one restart serves both, and every pass plays
// with its sound.
//
// A frame is uploaded only when it was written whole: the colour picture,
// and the alpha picture too for a movie with an alpha movie; otherwise the
// texture keeps the last whole frame.
//
// Game thread only; the sound thread reads the sound through the player's
// state under the player's lock, which the controller takes too whenever it
// changes that state.
#include <memory>
#include <string>

#include "movie_controller_base.h"
#include "resource_manager.h"
#include "sound_resource.h"
#include "webm_video_texture_data.h"

class cSoundPlayer;
class cTexture;
class WebmMovieResourceBase;
class WebmVideoStreamBase;

class WebmMovieController : public MovieControllerBase {
public:
    WebmMovieController();
    ~WebmMovieController() override;

    cModelController* Model() override;
    const cModelController* Model() const override;

    // Loads the movie and its alpha movie, makes the texture and the sound
    // player and tells the display the frame size.  An unknown name leaves
    // the controller without a movie (nothing plays, nothing is drawn, no
    // message).  An alpha movie whose picture is not the movie's size is
    // refused (logged): the movie is then drawn opaque.
    void LoadMovie(const std::string& name) override;
    // Stops, then starts sound and picture from the beginning.
    void Play() override;
    void Stop() override;
    // The loop flag lives in the play state: it survives Play.
    void SetLoop(bool loop) override;
    bool IsLoop() const override;
    bool IsPlaying() const override;
    float GetTime() const override;

    // The display's update, then the movie clocks advance by dt.
    void Update(float dt) override;
    // Nothing before the movie was first played; otherwise brings the frame
    // that is due into the texture and has the display draw it.
    void Render(const sColor& colour) override;

    // Brings the frame that is due into the texture and returns the texture
    // (null when there is none).
    cTexture* Texture();
    // A texture of the movie's frame size for the loaded movie.
    void CreateTexture();
    // Makes the texture the movie texture and the first texture stage of the
    // display's movie material.
    void SetSharedTexture(const std::shared_ptr<cTexture>& texture) override;
    void SetDontCreateTexture(bool dontCreate) override { m_dontCreateTexture = dontCreate; }

    // For the movie objects and tests.
    const std::shared_ptr<cTexture>& GetTexture() const { return m_texture; }
    cSoundPlayer* GetSoundPlayer() const { return m_player; }
    bool HasMovie() const { return bool(m_movie); }
    bool HasAlphaMovie() const { return bool(m_alpha); }
    // The playback's read state (the player's while there is one) and the
    // alpha movie's.
    sSoundFormatData& PlayState();
    const sSoundFormatData& PlayState() const { return const_cast<WebmMovieController*>(this)->PlayState(); }
    sSoundFormatData& AlphaPlayState() { return m_alphaState; }

private:
    // Starts sound, picture and alpha from the beginning: the whole movie,
    // or, for a looping picture that wrapped by itself, its sound (which
    // takes the picture along on a new stream) and its alpha.
    void StartPass(bool wholeMovie);
    void DeletePlayer();
    // A question about the playback, asked under the player's lock; false
    // without a movie.
    bool AskPlayback(bool (WebmVideoStreamBase::*query)(sSoundFormatData&)) const;
    // The player's lock while there is a player (the sound thread reads the
    // play state under it).
    class cStateLock;

    std::shared_ptr<cTexture> m_texture;
    res_ptr<WebmMovieResourceBase> m_movie;
    res_ptr<WebmMovieResourceBase> m_alpha;
    WebmVideoTextureData m_target;
    cSoundPlayer* m_player = nullptr;  // owned, deleted through the sound device
    sSoundFormatData m_ownState;
    sSoundFormatData m_alphaState;
    bool m_dontCreateTexture = false;
};
