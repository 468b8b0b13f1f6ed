/*
 * Checks callback handles: when two of them are equal, what a call reaches, when the shared
 * delegate is deleted, and how lists of handles add, remove and fire. Most targets append a line
 * to a log that the fixture owns and publishes through a global pointer, so a test compares the
 * whole sequence of calls at once. Equality is the base for the list tests, because adding and
 * removing find a handler by comparing handles that were made separately. The deletion test needs
 * no log and runs outside the fixture, with a promise that fixes which thread lets go last.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "callback.h"

namespace {

// Points at the running fixture's log and is null between tests. The targets below use it
// unchecked, so they may only be called from a CallbackTest.
std::vector<std::string>* g_calls = nullptr;

struct Base {
    virtual ~Base() = default;
    virtual void OnVirtual(int v) { g_calls->push_back("Base::OnVirtual " + std::to_string(v)); }
};

// The name goes in front of each logged line, which tells calls on two objects of the same class
// apart.
struct Target : Base {
    explicit Target(std::string name) : name(std::move(name)) {}
    void OnA(int v) { g_calls->push_back(name + ".A " + std::to_string(v)); }
    void OnB(int v) { g_calls->push_back(name + ".B " + std::to_string(v)); }
    void OnVirtual(int v) override { g_calls->push_back(name + ".Virtual " + std::to_string(v)); }
    std::string name;
};

void FreeF(int v) { g_calls->push_back("F " + std::to_string(v)); }
void FreeG(int v) { g_calls->push_back("G " + std::to_string(v)); }

// Each test gets a fresh log and two targets of the same type, so that handles can differ in the
// object alone.
class CallbackTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls = &calls; }
    void TearDown() override { g_calls = nullptr; }
    std::vector<std::string> calls;
    Target t1{"t1"};
    Target t2{"t2"};
};

TEST_F(CallbackTest, EqualityFollowsTheBoundIdentity)
{
    using H = cCallback<int>;
    // These helpers allocate a new delegate on each call, so equal results must come from
    // comparing the bound object and function, not the delegate's address.
    auto m = [](Target* t, void (Target::*f)(int)) { return H(new cMemberDelegate<Target, int>(t, f)); };
    auto s = [](void (*f)(int)) { return H(new cStaticDelegate<int>(f)); };
    Base* asBase = &t1;
    struct Case {
        const char* title;
        H a;
        H b;
        bool equal;
    } cases[] = {
        {"both empty", H(), H(), true},
        {"one empty", H(), m(&t1, &Target::OnA), false},
        {"same binding, separate delegates", m(&t1, &Target::OnA), MakeCallback(&t1, &Target::OnA), true},
        {"other object", m(&t1, &Target::OnA), m(&t2, &Target::OnA), false},
        {"other member", m(&t1, &Target::OnA), m(&t1, &Target::OnB), false},
        {"same virtual member", MakeCallback(asBase, &Base::OnVirtual), MakeCallback(asBase, &Base::OnVirtual),
         true},
        {"same free function", s(&FreeF), MakeCallback(&FreeF), true},
        {"other free function", s(&FreeF), s(&FreeG), false},
        {"member and free", m(&t1, &Target::OnA), s(&FreeF), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.title;
        // Both orders are compared, since an empty handle on one side must give the same answer as
        // on the other.
        EXPECT_EQ(c.b == c.a, c.equal) << c.title;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.title;
        H copy = c.a;
        EXPECT_TRUE(copy == c.a) << c.title;
    }
}

TEST_F(CallbackTest, InvokingCallsTheBoundFunctionAndAnEmptyHandleDoesNothing)
{
    // The static type is Base while the object is a Target, so the log shows whether the call goes
    // through the virtual table.
    Base* asBase = &t2;
    MakeCallback(&t1, &Target::OnA)(1);
    MakeCallback(asBase, &Base::OnVirtual)(2);  // dispatches to the override
    MakeCallback(&FreeG)(3);
    // The empty handle must be callable without effect: the log below holds three lines for four
    // calls.
    cCallback<int>()(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"t1.A 1", "t2.Virtual 2", "G 3"}));
}

TEST_F(CallbackTest, ReferenceAndValueArgumentsReachTheTarget)
{
    // One method for each way of taking an argument: by reference to change it, by value to move
    // from it, by const reference to read it.
    struct Sink {
        void Grow(std::vector<std::string>& v) { v.push_back("grown"); }
        void Keep(std::vector<std::string> v) { kept = std::move(v); }
        void Read(const std::string& s) { read = s; }
        std::vector<std::string> kept;
        std::string read;
    } sink;
    std::vector<std::string> v{"a"};
    MakeCallback(&sink, &Sink::Grow)(v);
    EXPECT_EQ(v, (std::vector<std::string>{"a", "grown"}));
    cHandlerList<std::vector<std::string>> byValue;
    byValue.Add(MakeCallback(&sink, &Sink::Keep));
    // Keep moves from its own parameter, so v must still hold both strings afterwards for the
    // comparison to succeed.
    byValue.Fire(v);
    EXPECT_EQ(sink.kept, v);
    MakeCallback(&sink, &Sink::Read)(std::string("text"));
    EXPECT_EQ(sink.read, "text");
}

// A delegate that counts its own deletion.
struct CountedDelegate : cDelegate<int> {
    // The counter lives in the test and must outlive the delegate, which writes to it from its
    // destructor.
    explicit CountedDelegate(int* deleted) : deleted(deleted) {}
    ~CountedDelegate() override { ++*deleted; }
    std::uintptr_t GetArg1() const override { return 1; }
    std::uintptr_t GetArg2() const override { return 0; }
    void Call(int) override {}
    int* deleted;
};

TEST(Callback, DelegateIsDeletedWithTheLastHandleOnWhicheverThreadReleasesIt)
{
    int deleted = 0;
    // Held through a pointer so that the main thread can drop its handle at a chosen moment, while
    // the worker's copy lives on.
    auto handle = std::make_unique<cCallback<int>>(new CountedDelegate(&deleted));
    std::promise<void> mainReleased;
    std::future<void> released = mainReleased.get_future();
    // The capture copies the handle on the main thread before the worker starts, so both owners
    // exist from the beginning. The lambda is mutable because reset changes the captured copy.
    std::thread worker([copy = *handle, &released]() mutable {
        // Copies are made and dropped here while the main thread may be releasing its own handle,
        // so the shared count is changed from two threads.
        for (int i = 0; i < 1000; ++i) {
            cCallback<int> another = copy;
            another(i);
        }
        released.wait();
        copy.reset();  // the last handle goes here, on the worker
    });
    handle.reset();
    // Still zero for certain: the worker holds its copy until the promise is set on the next line.
    EXPECT_EQ(deleted, 0);
    mainReleased.set_value();
    worker.join();
    // Joining first makes the worker's write to the counter visible here without a race.
    EXPECT_EQ(deleted, 1);
}

TEST_F(CallbackTest, HandlerListRefusesDuplicatesRemovesFirstEqualAndFiresInOrder)
{
    cHandlerList<int> list;
    EXPECT_TRUE(list.Add(MakeCallback(&t1, &Target::OnA)));
    // A separately allocated delegate with the same object and member counts as a duplicate.
    EXPECT_FALSE(list.Add(cCallback<int>(new cMemberDelegate<Target, int>(&t1, &Target::OnA))));
    EXPECT_TRUE(list.Add(MakeCallback(&FreeF)));
    EXPECT_TRUE(list.Add(MakeCallback(&t2, &Target::OnA)));
    EXPECT_TRUE(list.Add(cCallback<int>()));
    // Empty handles equal each other, so a second one is refused like any duplicate. The list now
    // holds t1, F, t2 and one empty handle, which makes four.
    EXPECT_FALSE(list.Add(cCallback<int>()));
    EXPECT_EQ(list.Size(), 4u);

    list.Fire(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"t1.A 7", "F 7", "t2.A 7"}));

    // Removed through a third, separately made handle; the rest keep order.
    EXPECT_TRUE(list.Remove(MakeCallback(&t1, &Target::OnA)));
    EXPECT_FALSE(list.Remove(MakeCallback(&t1, &Target::OnA)));
    EXPECT_FALSE(list.Remove(MakeCallback(&FreeG)));
    EXPECT_TRUE(list.Remove(cCallback<int>()));
    calls.clear();
    list.Fire(8);
    EXPECT_EQ(calls, (std::vector<std::string>{"F 8", "t2.A 8"}));
}

// Changes made by a running handler must not upset the pass in progress. In Fire(1) the remover
// takes itself out and adds FreeG, yet FreeF is still called and FreeG is not. Fire(2) then calls
// FreeF and FreeG, and the remover's own count stays at 1.
TEST_F(CallbackTest, HandlerMayChangeTheListWhileItFires)
{
    struct SelfRemover {
        cHandlerList<int>* list;
        int calls = 0;
        void On(int) {
            ++calls;
            // The handle is made anew from this object and member; the list finds the stored one
            // by equality.
            list->Remove(MakeCallback(this, &SelfRemover::On));
            list->Add(MakeCallback(&FreeG));
        }
    };
    cHandlerList<int> list;
    SelfRemover remover{&list};
    list.Add(MakeCallback(&remover, &SelfRemover::On));
    list.Add(MakeCallback(&FreeF));
    list.Fire(1);
    list.Fire(2);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"F 1", "F 2", "G 2"}));
}

// The same rules are reached through free functions on a plain vector, without cHandlerList.
TEST_F(CallbackTest, HandlerRulesWorkOnAnyContainerOfHandles)
{
    std::vector<cCallback<int>> handlers;
    EXPECT_TRUE(AddHandler(handlers, MakeCallback(&FreeF)));
    EXPECT_FALSE(AddHandler(handlers, MakeCallback(&FreeF)));
    EXPECT_TRUE(AddHandler(handlers, MakeCallback(&FreeG)));
    FireHandlers(handlers, 5);
    EXPECT_TRUE(RemoveHandler(handlers, MakeCallback(&FreeF)));
    FireHandlers(handlers, 6);
    EXPECT_EQ(calls, (std::vector<std::string>{"F 5", "G 5", "G 6"}));
}

}  // namespace
