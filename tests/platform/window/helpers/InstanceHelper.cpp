// A second program for the single-instance tests: takes the product's
// instance lock (or notifies the holder) and reports which it was.
//   exit 0: first instance, 1: another instance holds the lock, 2: bad use
#include "platform/system/Text.h"
#include "platform/window/SingleInstance.h"

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::wstring product = platform::Utf8ToWide(argv[1]);
    platform::SingleInstance instance;
    return instance.Acquire(product, product + L"Notify") ? 0 : 1;
}
