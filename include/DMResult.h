#ifndef KETTLEWORKS_DMRESULT_H
#define KETTLEWORKS_DMRESULT_H

namespace Marrowfinch {
namespace DM {

// The result of an operation over an array of records.
enum DMResult : int {
    DMResult_Success = 0,  // the engine opened and every record succeeded
    DMResult_Failure = 1,  // the engine did not open, or a record failed
};

}  // namespace DM
}  // namespace Marrowfinch

#endif
