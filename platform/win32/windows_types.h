// The Win32 basic types, HRESULT codes and the few macros the system and the platform layer use.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t HRESULT; // 32 bits as on Windows; a negative value is a failure
typedef uint32_t UINT;
typedef int32_t INT;
typedef uint32_t ULONG;
typedef int32_t BOOL;
typedef float FLOAT;
typedef uint8_t BYTE;
typedef uint8_t UINT8;
typedef size_t SIZE_T;
typedef void* LPVOID;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef wchar_t WCHAR;
typedef const wchar_t* LPCWSTR;
typedef wchar_t* LPWSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001u)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) and HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND).
#define HRESULT_FILE_NOT_FOUND ((HRESULT)0x80070002u)
#define HRESULT_PATH_NOT_FOUND ((HRESULT)0x80070003u)

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
