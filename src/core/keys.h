// The names the game's parts share: persistent store keys and object tags.
//
// Components that never hold a reference to each other cooperate through
// these strings, so a misspelt literal silently makes a new key or matches no
// object. Code names them through this table only; the spellings are the
// game's own (they are what saved stores and scene files hold).
#pragma once

#include <array>
#include <string>

namespace haul::keys {

// ---- the level flow and the delivery run ----------------------------------
inline constexpr const char* Level = "Level";
inline constexpr const char* ActiveScene = "ActiveScene";
inline constexpr const char* Money = "Money";
inline constexpr const char* moneyM1 = "moneyM1";
inline constexpr const char* FinishScore = "FinishScore";
inline constexpr const char* FinishScore3X = "FinishScore3X";
inline constexpr const char* TotalScore = "TotalScore";
inline constexpr const char* Profit = "Profit";
inline constexpr const char* LevelScore = "LevelScore";
inline constexpr const char* VaccineCount = "VaccineCount";
inline constexpr const char* Power = "Power";  // float
inline constexpr const char* Fill = "Fill";    // float
inline constexpr const char* breakeSound = "breakeSound";
inline constexpr const char* moneyFSound = "moneyFSound";
inline constexpr const char* TimesLaunched = "TimesLaunched";
inline constexpr const char* isRated = "isRated";
inline constexpr std::array<const char*, 3> NewTruck = {"NewTruck01", "NewTruck02", "NewTruck03"};
// "isAct01" ... "isAct08": crosswalk slots 1..4 of the first kind, 5..8 of the second.
inline constexpr std::array<const char*, 8> isAct = {"isAct01", "isAct02", "isAct03", "isAct04",
                                                     "isAct05", "isAct06", "isAct07", "isAct08"};

// ---- the idle road ---------------------------------------------------------
inline constexpr const char* FirstTime = "FirstTime";
// "Car01" ... "Car05": cars of tiers 1..5 to restore (index tier - 1).
inline constexpr std::array<const char*, 5> Car = {"Car01", "Car02", "Car03", "Car04", "Car05"};
inline constexpr const char* addCar = "addCar";
inline constexpr const char* mergeCar = "mergeCar";
inline constexpr const char* income = "income";
inline constexpr const char* CurrentIncome = "CurrentIncome";
inline constexpr const char* addRoad = "addRoad";
inline constexpr const char* nextMap = "nextMap";
inline constexpr const char* CurrentPath = "CurrentPath";
inline constexpr const char* ClickHand = "ClickHand";
// "Checkout01" ... "Checkout03" (floats): production intervals of station types 1..3.
inline constexpr std::array<const char*, 3> Checkout = {"Checkout01", "Checkout02", "Checkout03"};
inline constexpr const char* CurrentLevelF = "CurrentLevelF";
inline constexpr const char* CurrentLevelH = "CurrentLevelH";
inline constexpr const char* CurrentLevelP = "CurrentLevelP";
// "CustomerCapacity01" ... "CustomerCapacity03": customer limits of order types 1..3.
inline constexpr std::array<const char*, 3> CustomerCapacity = {"CustomerCapacity01", "CustomerCapacity02",
                                                                "CustomerCapacity03"};

// ---- the walker map ---------------------------------------------------------
// Unlock points keep their remaining price under their own key; these three
// have rules of their own ("Level1"/"Level2" take no money, "Store1" opens
// only at the next level start).
inline constexpr const char* Level1 = "Level1";
inline constexpr const char* Level2 = "Level2";
inline constexpr const char* Store1 = "Store1";

}  // namespace haul::keys

namespace haul::tags {

inline constexpr const char* Truck = "Truck";
inline constexpr const char* FinishAreaEnter = "FinishAreaEnter";
inline constexpr const char* MoneyBale = "MoneyBale";
inline constexpr const char* RadarStart = "RadarStart";
inline constexpr const char* brickWallCol = "brickWallCol";
inline constexpr const char* SellWall = "SellWall";
inline constexpr const char* Cargo = "Cargo";
inline constexpr const char* CargoOnTruck = "CargoOnTruck";
inline constexpr const char* Ground = "Ground";
inline constexpr const char* breakeLamp = "breakeLamp";
inline constexpr const char* FollowBox = "FollowBox";
inline constexpr const char* Human = "Human";
inline constexpr const char* Car = "Car";
// "Car01" ... "Car05": idle-road cars of tiers 1..5 (index tier - 1).
inline constexpr std::array<const char*, 5> CarTier = {"Car01", "Car02", "Car03", "Car04", "Car05"};
inline constexpr const char* Untagged = "Untagged";
inline constexpr const char* Income = "Income";
inline constexpr const char* OrderPoint = "OrderPoint";
inline constexpr const char* SPoint = "SPoint";
// "Customer", "Customer2", "Customer3": customers of order types 1..3 (index type - 1).
inline constexpr std::array<const char*, 3> Customer = {"Customer", "Customer2", "Customer3"};
inline constexpr const char* CustomerEnd = "CustomerEnd";
inline constexpr const char* Player = "Player";

}  // namespace haul::tags

namespace haul::names {

// The one object found by name: its text label is the money counter.
inline constexpr const char* ScoreText = "ScoreText";

}  // namespace haul::names
