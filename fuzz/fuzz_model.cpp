// gscene models: any bytes loaded as a model file (GL buffers made on a
// headless device); every model instanced, each of its animations played,
// stepped and applied, and rays picked against the models and the collision
// meshes.
#include "animator.h"
#include "collision.h"
#include "fuzz_support.h"
#include "gscene.h"
#include "gscene_writer.h"
#include "model_controller.h"

namespace {

// A description that doesn't compile is reported on stderr and skipped, so the remaining seeds are
// still added.
void AddModel(cFuzzSeeds& seeds, const char* name, const std::string& description)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (CompileModelDescription(description, bytes, &error))
        seeds.Add(name, bytes);
    else
        std::fprintf(stderr, "seed %s: %s\n", name, error.c_str());
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    AddModel(seeds, "frames.gscene",
             "model chip\n layout normal uv\n vertex -1 -1 0 0 0 -1 0 1\n vertex 1 -1 0 0 0 -1 1 1\n"
             " vertex 1 1 0 0 0 -1 1 0\n vertex -1 1 0 0 0 -1 0 0\n material\n texture chip_red clamp clamp\n"
             " triangle 0 1 2\n triangle 2 3 0\n frames 0.25 0.25 16 4\n animation shine 0 15 1 loop\n"
             "collision chip_hit\n point -1 -1 0\n point 1 -1 0\n point 1 1 0\n point -1 1 0\n triangle 0 1 2\n");
    // Each position key holds nine numbers, three for each of the three vertices, and each uv1 key
    // holds six, two per vertex. Both morphs have three keys, one for each of the key times 0, 1
    // and 2.
    AddModel(seeds, "morph.gscene",
             "model blob\n layout uv\n vertex 0 0 0 0 0\n vertex 1 0 0 1 0\n vertex 0 1 0 0 1\n material\n"
             " triangle 0 1 2\n keytimes 0 1 2\n animation wave 0 2 4 loop\n animation snap 0 2 2 loop stepped\n"
             " animation past 0 4 1\n morph position\n key 0 0 0 1 0 0 0 1 0\n key 0 1 10 1 1 11 0 2 10\n"
             " key 0 2 20 1 2 21 0 3 20\n morph uv1\n key 0 0 1 0 0 1\n key 0.1 0 1.1 0 0.1 1\n"
             " key 0.2 0 1.2 0 0.2 1\n");
    // The elbow track gives one rotation of four numbers for each of the two key times: first no
    // turn, then a quarter turn about z (0.7071 is the sine and cosine of 45 degrees). The motion
    // and the polygon collision put those kinds of entry in the same file.
    AddModel(seeds, "skin.gscene",
             "model arm\n layout normal\n vertex 0 0 0 0 0 1\n vertex 1 0 0 0 0 1\n vertex 1 1 0 0 0 1\n"
             " material\n triangle 0 1 2\n keytimes 0 1\n animation bend 0 1 1 loop\n bone upper\n"
             " frame root -\n frame elbow root bone upper position 1 0 0\n weight upper 1 0.5\n"
             " weight upper 2 1\n track elbow rotation 0 0 0 1 0 0 0.7071 0.7071\n"
             "motion slide\n keytimes 0 1\n position 0 0 0 1 0 0\n"
             "collision outline polygon\n point 0 0 0\n point 1 0 0\n point 1 1 0\n");
}

FUZZ_TARGET(data, size)
{
    // Without a device the models' GL buffers can't be made, so the input is skipped.
    if (!FuzzDevice())
        return;
    // The name given here is the one everything below uses to find the resource: res_ptr by
    // itself, and models and collisions as "fuzz_model." plus their own name. It has to be
    // registered before those lookups.
    cGSceneResource* resource = new cGSceneResource("fuzz_model", cResourceLoader(new cMemoryStream(FuzzStream(data, size)), ""));
    resource->RegisterObject();
    {
        // The enclosing block ends before the resource is unregistered and deleted, so this
        // reference and the controllers made inside are gone by then. Widening their scope would
        // leave them pointing at a deleted resource.
        res_ptr<cGSceneResource> held("fuzz_model");
        const cGScene* scene = held ? held->scene() : nullptr;
        if (scene != nullptr && scene->is_loaded()) {
            const sGSceneDescription& d = scene->description();
            const cRay rays[] = {cRay(cVector3d(0.2f, 0.2f, -10.f), cVector3d(0.f, 0.f, 20.f)),
                                 cRay(cVector3d(0.f, 0.f, 0.f), cVector3d(1.f, 1.f, 1.f))};
            // The caps of 16 models, 64 animation sets and 16 collisions bound the time one input
            // can take, since its bytes decide those counts.
            for (size_t m = 0; m < d.models.size() && m < 16; ++m) {
                cModelControllerBase instance(std::string("fuzz_model.") + scene->string(d.models[m].name));
                if (cAnimator* animator = instance.animator()) {
                    // The range comes from the model, so it is also held to the size of the table.
                    // The 64 limits the index, not the number played: a range from 60 to 70 plays
                    // 60 to 63, and one starting at 64 plays none.
                    for (uint32_t s = d.models[m].animation_sets.first;
                         s < d.models[m].animation_sets.end && s < d.animation_sets.size() && s < 64; ++s) {
                        animator->play(0, sPlayInfo(scene->string(d.animation_sets[s].name)));
                        // The steps go from no time at all to 7.5, longer than the whole 0 to 2
                        // key time span of the morph seed.
                        for (float dt : {0.f, 0.3f, 7.5f}) {
                            animator->update(dt);
                            animator->get_effect_data(nullptr);
                        }
                        // Stepping backwards and then jumping to a very large time reach positions
                        // that forward steps don't.
                        animator->set_forward(false);
                        animator->update(0.4f);
                        animator->set_time(1e6f);
                        animator->get_effect_data(nullptr);
                    }
                }
                // The picker is given a pointer to the instance; being declared later, it is
                // destroyed first.
                cCollisionController picker;
                picker.SetModel(&instance);
                cVector3d hit;
                for (const cRay& ray : rays)
                    picker.GetIntersection(ray, hit);
            }
            for (size_t c = 0; c < d.collisions.size() && c < 16; ++c) {
                cCollisionController picker;
                if (picker.SetCollision(std::string("fuzz_model.") + scene->string(d.collisions[c].name))) {
                    cVector3d hit;
                    // The comma runs both queries for each ray. Their answers are dropped, as
                    // arbitrary meshes have no expected hit to compare with.
                    for (const cRay& ray : rays)
                        picker.IsRayIntersect(ray), picker.GetIntersection(ray, hit);
                }
            }
        }
    }
    // Unregistering comes before the delete so that the name never leads to a freed object, and
    // the next input can register it again.
    resource->UnregisterObject();
    delete resource;
}
