// The pools of reusable scene objects: hand-out and return among equal and
// other keys, the objects in use, caching up front, misuse, objects deleted
// by the scene and the pool's own end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_manager.h"
#include "stderr_capture.h"
#include "support_game.h"

namespace {

// What the pooled objects went through, in order ("add 3", "remove 3").
std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

class cToken : public cGameObject, public cManagableObject {
public:
    cToken(int id, cGameObject* parent) : cGameObject("token", parent), id(id) { }
    void OnAdd() override { Events().push_back("add " + std::to_string(id)); }
    void OnRemove() override { Events().push_back("remove " + std::to_string(id)); }
    const int id;

protected:
    ~cToken() override = default;
};

// The key: `kind` orders, `label` takes no part.
struct cTokenKey {
    int kind;
    std::string label;
    cGameObject* parent;
    cToken* Create() const
    {
        static int next = 0;
        return kind < 0 ? nullptr : new cToken(++next, parent);
    }
    bool operator<(const cTokenKey& other) const { return kind < other.kind; }
};

typedef cKeyObjectManager<cTokenKey> cTokenPool;

class ObjectManagerTest : public SceneCoreTest {
protected:
    void SetUp() override
    {
        SceneCoreTest::SetUp();
        Events().clear();
    }
    cTokenKey Key(int kind, const std::string& label = "") { return cTokenKey{kind, label, root}; }
};

TEST_F(ObjectManagerTest, AGivenBackObjectComesBackFirstInFirstOutAmongEqualKeys)
{
    cTokenPool pool;
    cToken* a = pool.Create(Key(1));
    cToken* b = pool.Create(Key(1));
    cToken* other = pool.Create(Key(2));
    ASSERT_TRUE(a && b && other);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetManager(), &pool);
    EXPECT_EQ(pool.GetInUseCount(), 3u);

    pool.Destroy(b);
    pool.Destroy(a);
    pool.Destroy(other);
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(Key(1)), 2u);
    // b went back first, so it comes out first; a key that differs only in
    // a field outside the order is equal.
    EXPECT_EQ(pool.Create(Key(1, "another label")), b);
    EXPECT_EQ(pool.Create(Key(1)), a);
    EXPECT_EQ(pool.Create(Key(2)), other);
    // Nothing free of that key: a new one.
    cToken* fresh = pool.Create(Key(1));
    EXPECT_TRUE(fresh != a && fresh != b);

    const std::vector<std::string> expected = {
        "add " + std::to_string(a->id),      "add " + std::to_string(b->id),
        "add " + std::to_string(other->id),  "remove " + std::to_string(b->id),
        "remove " + std::to_string(a->id),   "remove " + std::to_string(other->id),
        "add " + std::to_string(b->id),      "add " + std::to_string(a->id),
        "add " + std::to_string(other->id),  "add " + std::to_string(fresh->id),
    };
    EXPECT_EQ(Events(), expected);
}

TEST_F(ObjectManagerTest, AReusedObjectKeepsTheKeyItWasFiledUnder)
{
    // The in-use map keeps the key of the free entry, not the key asked with.
    cTokenPool pool;
    cToken* t = pool.Create(Key(4, "first"));
    pool.Destroy(t);
    ASSERT_EQ(pool.Create(Key(4, "second")), t);
    pool.Destroy(t);
    EXPECT_EQ(pool.GetFreeCount(Key(4)), 1u);
    EXPECT_TRUE(pool.IsFree(t));
}

TEST_F(ObjectManagerTest, CacheFillsUpToTheCountOfFreeObjectsOfAnEqualKey)
{
    struct Case {
        int freeBefore;
        int inUse;
        int count;
        std::size_t freeAfter;
    } cases[] = {
        {1, 0, 3, 3},   // one there: two made
        {0, 0, 0, 0},   // nothing asked
        {0, 0, -1, 0},  // a negative count makes none
        {2, 0, 1, 2},   // more than asked: none made, none dropped
        {0, 2, 2, 2},   // objects in use do not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "free " << c.freeBefore << ", in use " << c.inUse << ", count " << c.count);
        cTokenPool pool;
        std::vector<cToken*> made;
        for (int i = 0; i < c.freeBefore + c.inUse; ++i)
            made.push_back(pool.Create(Key(7)));
        for (int i = 0; i < c.freeBefore; ++i)
            pool.Destroy(made[static_cast<std::size_t>(i)]);
        Events().clear();
        pool.Cache(Key(7), c.count);
        EXPECT_EQ(pool.GetFreeCount(Key(7)), c.freeAfter);
        EXPECT_EQ(pool.GetInUseCount(), static_cast<std::size_t>(c.inUse));
        // Every cached object was told it is free, none that it is handed out.
        for (const std::string& e : Events())
            EXPECT_EQ(e.compare(0, 7, "remove "), 0) << e;
        EXPECT_EQ(Events().size(), c.freeAfter - static_cast<std::size_t>(c.freeBefore));
    }
    cTokenPool pool;
    pool.Cache(Key(1), 2);
    pool.Cache(Key(2), 1);
    EXPECT_EQ(pool.GetFreeCount(), 3u);
    EXPECT_EQ(pool.GetFreeCount(Key(2)), 1u);
}

TEST_F(ObjectManagerTest, GivingBackWhatThePoolDoesNotHoldInUseIsLoggedAndChangesNothing)
{
    cTokenPool pool;
    cTokenPool otherPool;
    cToken* mine = pool.Create(Key(1));
    cToken* foreign = otherPool.Create(Key(1));
    cToken* nobodys = new cToken(99, root);

    struct Case {
        const char* what;
        cToken* object;
    } cases[] = {{"another pool's", foreign}, {"no pool's", nobodys}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Events().clear();
        StderrCapture log;
        pool.Destroy(c.object);
        const std::string text = log.Text();
        EXPECT_NE(text.find("Error: the object does not belong to this manager"), std::string::npos) << text;
        EXPECT_EQ(Events(), std::vector<std::string>{"remove " + std::to_string(c.object->id)});
        EXPECT_EQ(pool.GetFreeCount(), 0u);
        EXPECT_EQ(pool.GetInUseCount(), 1u);
    }
    EXPECT_TRUE(otherPool.IsInUse(foreign));

    // Given back twice: the second time runs OnRemove again, logs, and the
    // object stays free once.
    pool.Destroy(mine);
    StderrCapture log;
    pool.Destroy(mine);
    EXPECT_NE(log.Text().find("the object does not belong to this manager"), std::string::npos);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    EXPECT_EQ(pool.Create(Key(1)), mine);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST_F(ObjectManagerTest, AKeyThatMakesNoObjectRecordsNothing)
{
    cTokenPool pool;
    EXPECT_EQ(pool.Create(Key(-1)), nullptr);
    pool.Cache(Key(-1), 3);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    EXPECT_TRUE(Events().empty());
}

TEST_F(ObjectManagerTest, AnObjectDeletedByTheSceneIsForgotten)
{
    cTokenPool pool;
    cGameObject* parent = new cGameObject("parent", root);
    cTokenKey key{1, "", parent};
    cToken* inUse = pool.Create(key);
    cToken* free = pool.Create(key);
    pool.Destroy(free);
    ASSERT_TRUE(pool.IsInUse(inUse));

    // Deleted with its parent while in use: the plain message, and the next
    // request makes a new object.
    StderrCapture log;
    cGameObject::Delete(parent);
    const std::string text = log.Text();
    EXPECT_NE(text.find("managed object was deleted"), std::string::npos) << text;
    EXPECT_EQ(text.find("Error"), std::string::npos) << text;
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    // The free one went with the parent as well: forgotten silently.
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    cToken* next = pool.Create(Key(1));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(pool.GetInUseCount(), 1u);
    pool.Destroy(next);
}

TEST_F(ObjectManagerTest, ThePoolsEndDeletesTheFreeObjectsAndLetsTheOnesInUseGo)
{
    cToken* inUse = nullptr;
    cToken* freeChild = nullptr;
    {
        cTokenPool pool;
        inUse = pool.Create(Key(1));
        // A free object below another free object goes with its parent and
        // leaves the pool's list before its own turn.
        cToken* freeParent = pool.Create(Key(2));
        freeChild = pool.Create(cTokenKey{2, "", freeParent});
        pool.Destroy(freeParent);
        pool.Destroy(freeChild);
        pool.Cache(Key(3), 2);
        EXPECT_EQ(pool.GetFreeCount(), 4u);
    }
    // The object in use lives on without a pool; its deletion logs nothing.
    ASSERT_EQ(root->children().IndexOf(inUse), 0u);
    EXPECT_EQ(inUse->GetManager(), nullptr);
    EXPECT_EQ(root->children().size(), 1u);
    StderrCapture log;
    cGameObject::Delete(inUse);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(ObjectManagerTest, EachPoolClassHasOneIdentity)
{
    struct cOtherKey {
        cToken* Create() const { return nullptr; }
        bool operator<(const cOtherKey&) const { return false; }
    };
    cTokenPool a, b;
    cKeyObjectManager<cOtherKey> c;
    EXPECT_EQ(a.GetTypeObject(), b.GetTypeObject());
    EXPECT_EQ(a.GetTypeObject(), cTokenPool::TypeObject());
    EXPECT_NE(a.GetTypeObject(), c.GetTypeObject());
}

}  // namespace
