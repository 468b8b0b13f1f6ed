/*
 * Deletes the singletons before and after each test, so that none outlives its test.
 */
#include "support_text_fixtures.h"

#include "singleton.h"

void TextsTest::SetUp()
{
    ASSERT_FALSE(dir.path().empty());
    SingletoneManager::process().DeleteAll();
    Manager()->SetResourceRoot(dir.path());
}

void TextsTest::TearDown() { SingletoneManager::process().DeleteAll(); }
