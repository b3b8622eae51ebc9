#pragma once

namespace app {

// The flash-feed endpoint chosen by membership.
enum class FlashSocketTier { normal, vip, plus, plusVip };

// The user level of the flash socket's login reply.
enum class FlashUserLevel { nor, elite, vip, gold, plus, plusVip };

} // namespace app
