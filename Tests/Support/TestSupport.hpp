#pragma once

// Shared fixtures for every test program.
