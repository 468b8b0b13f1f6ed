// The cloud folder's "version.data": any bytes read as the compare value
// the cloud controller keeps.  Whatever the file holds, the value read is
// one a refresh can compare (0 or more: -1 stands for "not read yet"), and
// a value the controller writes reads back as itself.
// Seeds: values as the controller writes them.
#include <climits>
#include <string>

#include "cloud_controller.h"
#include "fuzz_support.h"

FUZZ_SEEDS(seeds)
{
    for (int value : {0, 1, 7, 1234567, INT_MAX})
        seeds.Add("value_" + std::to_string(value) + ".data", std::to_string(value));
    seeds.Add("line.data", "42\n");
    seeds.Add("negative.data", "-1");
}

FUZZ_TARGET(data, size)
{
    const std::string text = FuzzText(data, size);
    int value = -1;
    const bool read = iCloudController::ReadVersionValue(text, value);
    FuzzCheck(value >= 0, "the value read is never below 0 (never \"not read yet\")");
    if (!read) {
        FuzzCheck(value == 0, "a file without a number counts as 0");
        return;
    }
    int again = -1;
    FuzzCheck(iCloudController::ReadVersionValue(std::to_string(value), again) && again == value,
              "a value written as the controller writes it reads back as itself");
}
