#pragma once

#include <QLatin1String>
#include <utility>

// Creates a widget that carries its own name as objectName, as every control of the windows does.
template <typename W, typename... Args> W *named(const char *name, Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)...);
    w->setObjectName(QLatin1String(name));
    return w;
}
