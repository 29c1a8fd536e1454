# What keeps a build from scratch short on a small machine (two cores): the Qt and standard headers
# are compiled once per kind of code instead of once per source (precompiled headers), the sources
# of a target are compiled in batches (unity build), the tests' own code is compiled without
# optimisation, links use a fast linker, and ccache is used when it is installed.
#
# Applied to every target at the end of the top-level CMakeLists.txt (ostrel_speed_up_build), so
# the folders' own CMakeLists.txt stay as they are: a source that cannot share a batch with the
# others of its target is named in ostrel_unity_alone below.

option(OSTREL_PCH "Precompile the Qt and standard headers" ON)
option(OSTREL_UNITY "Compile each target's sources in batches (unity build)" ON)
set(OSTREL_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")

# ccache when installed and its cache folder can be written, unless a launcher was chosen already
# (CMAKE_CXX_COMPILER_LAUNCHER in the environment or the cache). A cache filled from another checkout
# serves this one too where ccache's base_dir covers both. ccache stops every compile whose result it
# cannot store (a home folder that is read-only or absent, where its cache lives by default): the
# build then goes without it, and says so.
function(ostrel_ccache_writable ccache out)
    set(${out} OFF PARENT_SCOPE)
    execute_process(COMMAND "${ccache}" -k cache_dir OUTPUT_VARIABLE dir RESULT_VARIABLE read
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT read EQUAL 0 OR dir STREQUAL "")
        return()
    endif()
    # ccache writes its files below the folder, making what is missing: the folder is made as it would,
    # and a file of this configuration's own is written there and removed.
    string(RANDOM LENGTH 12 probe_name)
    set(probe "${dir}/tmp/ostrel-probe-${probe_name}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}/tmp" RESULT_VARIABLE made
        OUTPUT_QUIET ERROR_QUIET)
    if(made EQUAL 0)
        execute_process(COMMAND "${CMAKE_COMMAND}" -E touch "${probe}" RESULT_VARIABLE touched
            OUTPUT_QUIET ERROR_QUIET)
        if(touched EQUAL 0 AND EXISTS "${probe}")
            file(REMOVE "${probe}")
            set(${out} ON PARENT_SCOPE)
        endif()
    endif()
    set(OSTREL_CCACHE_DIR "${dir}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT DEFINED ENV{CMAKE_CXX_COMPILER_LAUNCHER})
    find_program(OSTREL_CCACHE ccache)
    if(OSTREL_CCACHE)
        ostrel_ccache_writable("${OSTREL_CCACHE}" ccache_writable)
        if(ccache_writable)
            set(ostrel_launcher "${OSTREL_CCACHE}")
        else()
            message(NOTICE "ccache's cache folder ${OSTREL_CCACHE_DIR} cannot be written: building without ccache")
        endif()
    endif()
    # Not kept in the cache: a later configuration asks again, when the folder may have become writable
    # or stopped being so.
    set(CMAKE_CXX_COMPILER_LAUNCHER "${ostrel_launcher}")
endif()

# lld links the large test programs (every library, AddressSanitizer, debug information) several
# times faster than the default linker; gold where lld is missing.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" OSTREL_HAVE_LLD)
if(OSTREL_HAVE_LLD)
    add_link_options("-fuse-ld=lld")
else()
    check_linker_flag(CXX "-fuse-ld=gold" OSTREL_HAVE_GOLD)
    if(OSTREL_HAVE_GOLD)
        add_link_options("-fuse-ld=gold")
    endif()
endif()

# The headers nearly every source includes: a precompiled header holds only headers of Qt, the
# standard library and GoogleTest, never one of ours, so a change of our headers never rebuilds it.
set(OSTREL_PCH_HEADERS
    <algorithm> <functional> <memory> <optional> <utility> <vector>
    <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QPointer>
    <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QVariant>
    <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QHBoxLayout> <QLabel>
    <QLineEdit> <QPushButton> <QVBoxLayout> <QWidget>
)

# Sources that define the same file-local name as another source of their target, or that must
# not see another source's declarations: each is compiled on its own.
set(ostrel_unity_alone
    src/basecodes/frmBaseParam.cpp
    src/catalogaids/frmNewClsComp.cpp
    src/catalogaids/frmPress.cpp
    src/catalogaids/frmPressEdit.cpp
    src/catalogaids/frmWord.cpp
    src/catalogaids/frmWordEdit.cpp
    src/circulation/frmCurrent.cpp
    src/circulation/frmReaderType.cpp
    src/circulation/frmReaderTypeEdit.cpp
    src/core/FileDialogs.cpp
    src/infocentre/frmFeedbackManager.cpp
    src/loanrules/frmGroupRule.cpp
    src/loanrules/frmGroupRuleNew.cpp
    src/loanrules/frmRule.cpp
    src/loanrules/frmRuleEdit.cpp
    src/loanrules/frmRuleNew.cpp
    src/locations/frmCampus.cpp
    src/locations/frmCampusEdit.cpp
    src/locations/frmCloseDayEdit.cpp
    src/locations/frmLocationSort.cpp
    src/locations/frmOpenClose.cpp
    src/maintenance/RepairJobs.cpp
    src/marcexchange/ImportHoldings.cpp
    src/marctools/MarcDataImport.cpp
    src/marctools/ImportResume.cpp
    src/marctools/frmMarcData.cpp
    src/marctools/frmMarcIndex.cpp
    src/operators/frmComputer.cpp
    src/operators/frmUser.cpp
    src/operators/frmUserEdit.cpp
    src/server/LoanRuleProcedures.cpp
    src/shell/frmMain.cpp
    src/shell/frmMainNavigation.cpp
    src/shell/frmWaitMsg.cpp
    tests/app/WindowLayoutByHandTest.cpp
    tests/basecodes/BaseCodeValuesKeptTest.cpp
    tests/catalogaids/CatalogAidStoredValuesTest.cpp
    tests/circulation/CirculationValuesKeptTest.cpp
    tests/commands/AddinMenuMergeTest.cpp
    tests/loanrules/LoanRuleValuesKeptTest.cpp
    tests/locations/EditorsKeepStoredValuesTest.cpp
    tests/marcexchange/ImportWizardTest.cpp
    tests/marctools/FieldAddDeleteTest.cpp
    tests/marctools/FieldConversionTest.cpp
    tests/marctools/ImportAfterKillsTest.cpp
)

# The folders CMake was given (the top one and every one added below it): a source's properties
# can only be set for a folder that is part of this build, and the tests' folders are not when the
# tests are off (OSTREL_BUILD_TESTS=OFF, the fuzz build).
function(ostrel_collect_folders dir out)
    set(folders "${dir}")
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        ostrel_collect_folders("${sub}" sub_folders)
        list(APPEND folders ${sub_folders})
    endforeach()
    set(${out} "${folders}" PARENT_SCOPE)
endfunction()

function(ostrel_collect_targets dir out)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        ostrel_collect_targets("${sub}" sub_targets)
        list(APPEND targets ${sub_targets})
    endforeach()
    set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# The number of the target's own C++ sources (generated ones such as moc's included).
function(ostrel_cxx_source_count target out)
    get_target_property(sources ${target} SOURCES)
    set(n 0)
    foreach(s IN LISTS sources)
        if(s MATCHES "\\.(cpp|cxx|cc)$")
            math(EXPR n "${n} + 1")
        endif()
    endforeach()
    set(${out} ${n} PARENT_SCOPE)
endfunction()

# Test code: the test programs, their support libraries and the corpus replays of the fuzz targets.
# The generated MARC samples stay with the program's code, because the benchmarks use them too.
function(ostrel_is_test_code target out)
    get_target_property(dir ${target} SOURCE_DIR)
    set(result OFF)
    if(NOT OSTREL_FUZZ AND dir MATCHES "^${PROJECT_SOURCE_DIR}/tests(/|$)"
       AND NOT target STREQUAL "ostrel_marcsamples")
        set(result ON)
    endif()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# The precompiled header of the test code, on an empty library of its own: the compiler refuses a
# precompiled header where a macro it was made with has another value, and Qt's test library gives
# each test program its own QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR. Made without them, it
# serves every test program.
function(ostrel_add_test_pch)
    set(source "${PROJECT_BINARY_DIR}/ostrel_testpch.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// Only the precompiled header of the test code is made from here.\n")
    add_library(ostrel_testpch STATIC "${source}")
    set_target_properties(ostrel_testpch PROPERTIES AUTOMOC OFF)
    target_link_libraries(ostrel_testpch PRIVATE Qt6::Widgets GTest::gtest)
    target_compile_options(ostrel_testpch PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
    target_precompile_headers(ostrel_testpch PRIVATE ${OSTREL_PCH_HEADERS} <gtest/gtest.h>)
endfunction()

function(ostrel_speed_up_build)
    ostrel_collect_folders("${PROJECT_SOURCE_DIR}" folders)
    foreach(s IN LISTS ostrel_unity_alone)
        if(NOT EXISTS "${PROJECT_SOURCE_DIR}/${s}")
            message(FATAL_ERROR "ostrel_unity_alone names ${s}, which is no source")
        endif()
        get_filename_component(d "${PROJECT_SOURCE_DIR}/${s}" DIRECTORY)
        if(NOT d IN_LIST folders)
            continue() # a folder this build leaves out (the tests')
        endif()
        set_source_files_properties("${PROJECT_SOURCE_DIR}/${s}" DIRECTORY "${d}"
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()

    ostrel_collect_targets("${PROJECT_SOURCE_DIR}" targets)
    set(program_pch "")
    set(test_pch "")
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY)$")
            continue()
        endif()
        ostrel_is_test_code(${t} test_code)
        ostrel_cxx_source_count(${t} n)

        if(test_code)
            # The tests' own code runs little and is read often: built for the debugger, it compiles
            # in a fraction of the time. The code under test keeps the build type's optimisation, and
            # the sanitizers cover both.
            target_compile_options(${t} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
            # GoogleTest's macros put each test's __FILE__ in its object, and a unity batch names its
            # sources by full path: the checkout's folder is cut from those names, so that the
            # compiler cache serves the same test code in another checkout.
            target_compile_options(${t} PRIVATE "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
            # ctest starts a test program once per test: linked at a fixed address, it starts without
            # relocating its own image (a third of the start-up of an instrumented program). Its code
            # stays position-independent, as Qt requires, so Qt's functions keep their one address.
            if(type STREQUAL "EXECUTABLE")
                target_link_options(${t} PRIVATE -no-pie)
            endif()
        endif()

        if(OSTREL_UNITY AND n GREATER 2)
            set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${OSTREL_UNITY_BATCH})
            if(test_code)
                # A batch includes its sources as headers, and GCC then takes a test fixture in an
                # anonymous namespace for a header's type that other files cannot see.
                target_compile_options(${t} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
            endif()
        endif()

        # One precompiled header for the program's code and one for the test code: their flags differ
        # (optimisation), and a header precompiled under other flags is refused by the compiler.
        # Small targets reuse it; the Qt component library loads into the program and keeps its own
        # flags.
        # A helper program that links Qt's core alone (a test's stand-in for a started program) cannot
        # include the widget headers the precompiled header holds.
        get_target_property(links ${t} LINK_LIBRARIES)
        set(widgets OFF)
        if(links MATCHES "ostrel_|Qt6::Widgets|GTest::")
            set(widgets ON)
        endif()
        # The test code's header is made with GoogleTest's own definitions: test code that does not link
        # GoogleTest (the fuzz targets' corpus replays) could not use it, and the compiler would only
        # warn that it passed it over, once a source.
        set(gtest ON)
        if(test_code AND NOT links MATCHES "GTest::|testsupport")
            set(gtest OFF)
        endif()
        if(OSTREL_PCH AND n GREATER 0 AND NOT type STREQUAL "MODULE_LIBRARY" AND widgets AND gtest)
            if(test_code)
                if(test_pch STREQUAL "")
                    ostrel_add_test_pch()
                    set(test_pch ostrel_testpch)
                endif()
                target_precompile_headers(${t} REUSE_FROM ${test_pch})
            else()
                if(program_pch STREQUAL "")
                    set(program_pch ostrel_platform)
                    target_precompile_headers(ostrel_platform PRIVATE ${OSTREL_PCH_HEADERS})
                endif()
                if(NOT t STREQUAL program_pch)
                    target_precompile_headers(${t} REUSE_FROM ${program_pch})
                endif()
            endif()
        endif()
    endforeach()
endfunction()
