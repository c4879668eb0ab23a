// Takes a double-ended queue of floating-point values through insertion at
// both ends, indexed reading, removal at the front and indexed assignment,
// printing it by an indexed loop and through a stream output iterator.
#include <algorithm>
#include <deque>
#include <iostream>
#include <iterator>

int main()
{
    std::deque<double> values;
    std::ostream_iterator<double> output(std::cout, " ");

    values.push_front(2.2);
    values.push_front(3.5);
    values.push_back(1.1);

    std::cout << "values contains: ";
    // A deque reads by index as an array does, up to its size.
    for (std::deque<double>::size_type i = 0; i < values.size(); ++i) {
        std::cout << values[i] << ' ';
    }

    values.pop_front();
    std::cout << "\nAfter pop_front values contains: ";
    std::copy(values.begin(), values.end(), output);

    // After pop_front, index 1 holds the value that was pushed at the back.
    values[1] = 5.4;
    std::cout << "\nAfter values[ 1 ] = 5.4 values contains: ";
    std::copy(values.begin(), values.end(), output);

    std::cout << std::endl;
    return 0;
}
