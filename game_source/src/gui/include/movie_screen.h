#pragma once
// MovieScreen: the form that stands in the scene while a full-screen movie
// plays.  It hands the movie's name to the platform's movie player, which
// covers the screen, and waits while the platform reports the movie as
// playing; then it stops and raises "on_finished".  One instance is reused
// for every movie.
//
//     MovieScreen* movies = new MovieScreen("movie_screen");  // attached under the camera
//     movies->SetAction("on_finished", MakeCallback(flow, &GameManager::OnMoviePlayed));
//     movies->LoadMovie("intro");
//     movies->Run();       // plays "retina_intro" (tablets: "intro")
//
// A movie whose name contains "credit" awards the trophy "credits_viewed"
// when it ends.  A movie the platform does not start ends the form as soon
// as it works.
#include <string>

#include "game_form.h"

class MovieScreen : public cGameMenuBase {
public:
    explicit MovieScreen(const std::string& name);
    // The factory's form (name, parent); the parent is not used.
    MovieScreen(const std::string& name, cGameObject* parent);

    // The movie to play next, without prefix or extension (also the
    // property "movie").
    void LoadMovie(const std::string& name);
    const std::string& GetMovieName() const { return m_movieName; }
    // The name handed to the platform for a movie on a target platform.
    static std::string PlatformMovieName(const std::string& name, int target_platform);

    void Run() override;
    void Update(float dt) override;
    bool DoProcessInput() override { return false; }

protected:
    ~MovieScreen() override;

private:
    std::string m_movieName;
};
